#pragma once

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "config/lines_file.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace zedade {

// The dialog that adds or edits a personal line: its name and address, checked as they are typed.
class LineDialog final : public QDialog {
  Q_OBJECT

 public:
  // `takenNames`: the other personal lines'; `buttonNames`: the play buttons' own lines'.
  LineDialog(QWidget* parent, const Line& line, std::vector<std::string> takenNames,
             std::vector<std::string> buttonNames = {});

  Line line() const;
  QLineEdit* nameBox() const { return m_name; }
  QLineEdit* addressBox() const { return m_address; }
  QPushButton* okButton() const { return m_ok; }
  QString problemText() const;

 private:
  void check();

  QLineEdit* m_name = nullptr;
  QLineEdit* m_address = nullptr;
  QLabel* m_problem = nullptr;
  QPushButton* m_ok = nullptr;
  std::vector<std::string> m_takenNames;
  std::vector<std::string> m_buttonNames;
  std::optional<size_t> m_entry;
};

}  // namespace zedade
