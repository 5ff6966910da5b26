/*
 * Saves the batch log and builds the modal log window: a read-only, unwrapped memo above a
 * fixed-height panel that holds one OK button. The dialog filters its own children's events: a
 * resize of the panel centres the button again, and Enter in the memo clicks it. A bare Esc also
 * clicks OK, so both keys close with mrOk, while the close box gives mrCancel.
 */
#include "frontend/Log.h"

#include <QEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "frontend/MessageDialogs.h"
#include "frontend/ResStr.h"
#include "frontend/UtilFuncs.h"
#include "frontend/globals.h"
#include "platform/SysUtils.h"

bool SaveBatchLog() {
  const std::string FileName = LogFileName();
  // Checked before anything is written, so nothing is opened at a name that holds something other
  // than a regular file; the user is warned with the file's name.
  if (!IsRegularOrAbsent(FileName)) {
    CustomMessageDlg(Format(SLogFileSkipped, FileName), SWarningCaption, mtWarning, mbOK);
    return false;
  }
  GlobalVars.LogLines.SaveToFile(FileName);
  return true;
}

TFormLog::TFormLog(QWidget* owner, const std::string& caption)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QString::fromStdString(caption));
  setModal(true);
  setSizeGripEnabled(false);
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPointSize(8);
  setFont(font);
  resize(384, 254);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  MemoLog = new QPlainTextEdit(this);
  MemoLog->setObjectName(QStringLiteral("MemoLog"));
  MemoLog->setReadOnly(true);
  MemoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  MemoLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MemoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // A read-only memo still lets the keyboard move the caret and select.
  MemoLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // The dialog filters the memo's and the panel's events itself; see eventFilter.
  MemoLog->installEventFilter(this);

  PanelBottom = new QWidget(this);
  PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
  PanelBottom->setFixedHeight(37);
  PanelBottom->installEventFilter(this);

  ButtonOK = new QPushButton(QStringLiteral("&OK"), PanelBottom);
  ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
  ButtonOK->setGeometry(0, 7, 75, 25);
  ButtonOK->setDefault(true);
  connect(ButtonOK, &QPushButton::clicked, this, [this] { done(mrOk); });

  layout->addWidget(MemoLog, 1);
  layout->addWidget(PanelBottom, 0);
  // Tab goes from the button to the memo, and the button has focus first, so Enter and Space act
  // on it when the window opens.
  setTabOrder(ButtonOK, MemoLog);
  ButtonOK->setFocus();
}

// Called from eventFilter on each resize of the panel; y stays 7, as in the constructor. Example:
// a panel 200 wide and a button 75 wide give x = 125 / 2 = 62.
void TFormLog::PanelBottomResize(QObject*) {
  // Integer division truncates toward zero, also for a panel narrower than the button.
  ButtonOK->move((PanelBottom->contentsRect().width() - ButtonOK->width()) / 2, 7);
}

void TFormLog::SetLines(const std::vector<std::string>& lines) {
  QStringList list;
  list.reserve(static_cast<qsizetype>(lines.size()));
  for (const std::string& line : lines) list.append(QString::fromStdString(line));
  // The lines joined by LF replace the whole memo text; an empty vector leaves the memo empty.
  MemoLog->setPlainText(list.join(QLatin1Char('\n')));
}

void TFormLog::reject() { done(mrCancel); }

bool TFormLog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == PanelBottom && event->type() == QEvent::Resize) {
    PanelBottomResize(PanelBottom);
  } else if (watched == MemoLog && event->type() == QEvent::KeyPress) {
    // The memo takes no line breaks: Enter presses the default button.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ButtonOK->click();
      // Returning true keeps the key away from the memo.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFormLog::keyPressEvent(QKeyEvent* e) {
  // Only a bare Esc is taken; a modified Esc and every other key go to QDialog's own handling.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    ButtonOK->click();  // the cancel button too
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}
