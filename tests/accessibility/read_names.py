"""Reads the program's controls over the accessibility bus, as a screen reader does, and checks the
names that the controls without a caption carry. Presses "全网解析" through the bus to open the
second player window and checks its browser's name too. Exit code 0 when all is well."""
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# The interface getters are marked deprecated in favour of casts that Python does not have.
warnings.simplefilter("ignore", DeprecationWarning)


def find_app(name, seconds=30):
    deadline = time.time() + seconds
    while time.time() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == name:
                return app
        time.sleep(0.5)
    return None


def walk(node, depth=0, out=None):
    """Every object below node, with its role name and name; the browser's page is not entered."""
    if out is None:
        out = []
    if node is None or depth > 12:
        return out
    out.append(node)
    if node.get_role() == Atspi.Role.DOCUMENT_WEB:
        return out
    for i in range(node.get_child_count()):
        walk(node.get_child_at_index(i), depth + 1, out)
    return out


def named(objects, name):
    return [o for o in objects if o.get_name() == name]


def main():
    failures = []
    app = find_app("Zedade")
    if app is None:
        print("the program did not appear on the accessibility bus")
        return 1
    objects = walk(app)
    print("objects on the bus:", len(objects))

    expected = {
        "搜索地址": {Atspi.Role.TEXT, Atspi.Role.ENTRY},
        "搜索结果": {Atspi.Role.TREE_TABLE, Atspi.Role.TABLE, Atspi.Role.LIST, Atspi.Role.TREE},
        "视频网站导航": {Atspi.Role.TREE, Atspi.Role.TREE_TABLE, Atspi.Role.TABLE},
        "播放器": None,
    }
    for name, roles in expected.items():
        found = named(objects, name)
        if not found:
            failures.append(f"no control is named {name}")
            continue
        role = found[0].get_role()
        print(f"{name}: {found[0].get_role_name()}")
        if roles is not None and role not in roles:
            failures.append(f"{name} is a {found[0].get_role_name()}")

    # The result list's column headers as a screen reader announces them: three distinct names,
    # while the columns' titles stay as they are ("地址" twice, "选集").
    results = named(objects, "搜索结果")
    if results:
        header_roles = {Atspi.Role.TABLE_COLUMN_HEADER, Atspi.Role.COLUMN_HEADER}
        children = [results[0].get_child_at_index(i) for i in range(results[0].get_child_count())]
        headers = [c.get_name() for c in children if c is not None and c.get_role() in header_roles]
        table = results[0].get_table_iface()
        titles = [table.get_column_description(i) for i in range(table.get_n_columns())]
        print("result column headers:", headers, "titles:", titles)
        if len(headers) != 3 or len(set(headers)) != 3 or "" in headers:
            failures.append(f"the result columns' names are not three distinct names: {headers}")
        if titles != ["地址", "地址", "选集"]:
            failures.append(f"the result columns' titles changed: {titles}")

    buttons = [o for o in named(objects, "全网解析") if o.get_role() == Atspi.Role.PUSH_BUTTON]
    if not buttons:
        failures.append("no button 全网解析")
    else:
        buttons[0].get_action_iface().do_action(0)
        deadline = time.time() + 30
        second = []
        while time.time() < deadline and not second:
            time.sleep(0.5)
            second = named(walk(app), "全网解析播放器")
        if not second:
            failures.append("the second player window's browser has no name 全网解析播放器")
        else:
            print("全网解析播放器:", second[0].get_role_name())

    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
