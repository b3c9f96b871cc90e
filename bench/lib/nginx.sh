# A loopback nginx serving a folder, for the download benchmarks (source it; needs rounds.sh).
#
#   nginx_start WORK ROOT [PORT]   starts nginx on 127.0.0.1:PORT (PORT empty or 0: the first free
#                                  port of a few random ones), serving ROOT, with its files in WORK;
#                                  sets NGINX_PORT and NGINX_PID once it answers, fails otherwise
#   nginx_stop                     stops it (call from the EXIT trap)

nginx_start() {
  local work=$1 root=$2 wanted=${3:-0} candidate candidates pid
  if [[ $wanted != 0 ]]; then candidates=$wanted; else candidates=$(shuf -i 20000-60000 -n 20); fi
  mkdir -p "$work/nginx-tmp"
  for candidate in $candidates; do
    cat >"$work/nginx.conf" <<CONF
worker_processes 2;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 64; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  client_body_temp_path $work/nginx-tmp;
  proxy_temp_path $work/nginx-tmp;
  fastcgi_temp_path $work/nginx-tmp;
  uwsgi_temp_path $work/nginx-tmp;
  scgi_temp_path $work/nginx-tmp;
  server { listen 127.0.0.1:$candidate; root $root; }
}
CONF
    rm -f "$work/nginx.pid"
    nginx -e "$work/nginx-error.log" -c "$work/nginx.conf" -p "$work" 2>/dev/null || continue
    wait_for 10 0 test -s "$work/nginx.pid" || continue
    pid=$(cat "$work/nginx.pid")
    # Bound and answering: a request for the root must get an HTTP status line back.
    if wait_for 10 "$pid" curl -s -o /dev/null "http://127.0.0.1:$candidate/"; then
      NGINX_PORT=$candidate
      NGINX_PID=$pid
      return 0
    fi
    kill "$pid" 2>/dev/null || true
  done
  echo "nginx did not start on 127.0.0.1 (${wanted/#0/a free port}); see $work/nginx-error.log" >&2
  return 1
}

nginx_stop() {
  if [[ -n ${NGINX_PID:-} ]]; then kill "$NGINX_PID" 2>/dev/null || true; fi
  NGINX_PID=
}
