// The shared message dialogs and the wait cursor: CustomMessageDlg (our own dialog with the
// class library's fixed button order and captions), ShowMessageBox (the system message box
// from MB_ flags) and the nesting hourglass of BeginWaitCursor/EndWaitCursor.
// Every dialog runs modally with exec(): a nested loop, so the runner's events go on
// arriving while a question is open.
#pragma once

#include <QDialog>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

// ---- CustomMessageDlg ----

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// In the order the dialog shows them.
enum TMsgDlgBtn {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp
};
constexpr int kMsgDlgBtnCount = mbHelp + 1;

// A set of buttons: {mbYes, mbNo, mbCancel}. The order of the elements carries no meaning.
class TMsgDlgButtons {
 public:
  constexpr TMsgDlgButtons() = default;
  constexpr TMsgDlgButtons(TMsgDlgBtn b) : bits_(1u << b) {}
  constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> list) {
    for (TMsgDlgBtn b : list) bits_ |= 1u << b;
  }
  constexpr bool Contains(TMsgDlgBtn b) const { return bits_ & (1u << b); }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr unsigned Bits() const { return bits_; }
  constexpr TMsgDlgButtons operator|(TMsgDlgButtons o) const { return FromBits(bits_ | o.bits_); }
  constexpr bool operator==(const TMsgDlgButtons&) const = default;

 private:
  static constexpr TMsgDlgButtons FromBits(unsigned bits) {
    TMsgDlgButtons s;
    s.bits_ = bits;
    return s;
  }
  unsigned bits_ = 0;
};

inline constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline constexpr TMsgDlgButtons mbYesNo{mbYes, mbNo};
inline constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};
inline constexpr TMsgDlgButtons mbAbortIgnore{mbAbort, mbIgnore};

// Modal results.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrAll = 8;
constexpr int mrNoToAll = 9;
constexpr int mrYesToAll = 10;

// The class library's message dialog: the type's icon, the word-wrapped message, the buttons
// in their fixed order, centred on the screen. Enter presses the default button (OK, else
// Yes, else Retry), Esc the cancel button (Cancel, else No, else OK); the close box gives
// mrCancel whatever the buttons. Help keeps the dialog open.
class TMessageForm : public QDialog {
  Q_OBJECT

 public:
  TMessageForm(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);

  // The push buttons in the order shown.
  const std::vector<QPushButton*>& Buttons() const { return buttons_; }
  QPushButton* DefaultButton() const { return default_; }
  QPushButton* CancelButton() const { return cancel_; }
  QLabel* Message() const { return message_; }
  QLabel* Image() const { return image_; }  // null for mtCustom

  void reject() override;  // the close box

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  std::vector<QPushButton*> buttons_;
  QPushButton* default_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* image_ = nullptr;
};

// Standard caption and modal result of each button, and the title of each type.
const char* MsgDlgButtonCaption(TMsgDlgBtn b);
int MsgDlgButtonResult(TMsgDlgBtn b);        // mrNone for Help
const char* MsgDlgTypeTitle(TMsgDlgType t);  // "" for mtCustom

// Shows the dialog with the window title `Caption`; entry k of `ButtonCaptions` replaces the
// caption of the k-th button shown (an empty entry keeps it). Beeps for the type, runs the
// dialog modally and returns its modal result.
int CustomMessageDlg(const std::string& Msg, const std::string& Caption, TMsgDlgType DlgType,
                     TMsgDlgButtons Buttons, const std::vector<std::string>& ButtonCaptions = {});

// ---- ShowMessageBox ----

// MessageBoxA's flags.
constexpr int MB_OK = 0x00000000;
constexpr int MB_OKCANCEL = 0x00000001;
constexpr int MB_ABORTRETRYIGNORE = 0x00000002;
constexpr int MB_YESNOCANCEL = 0x00000003;
constexpr int MB_YESNO = 0x00000004;
constexpr int MB_RETRYCANCEL = 0x00000005;
constexpr int MB_CANCELTRYCONTINUE = 0x00000006;
constexpr int MB_TYPEMASK = 0x0000000F;
constexpr int MB_ICONHAND = 0x00000010;
constexpr int MB_ICONERROR = MB_ICONHAND;
constexpr int MB_ICONSTOP = MB_ICONHAND;
constexpr int MB_ICONQUESTION = 0x00000020;
constexpr int MB_ICONEXCLAMATION = 0x00000030;
constexpr int MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr int MB_ICONASTERISK = 0x00000040;
constexpr int MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr int MB_ICONMASK = 0x000000F0;
constexpr int MB_DEFBUTTON1 = 0x00000000;
constexpr int MB_DEFBUTTON2 = 0x00000100;
constexpr int MB_DEFBUTTON3 = 0x00000200;
constexpr int MB_DEFBUTTON4 = 0x00000300;
constexpr int MB_DEFMASK = 0x00000F00;
constexpr int MB_APPLMODAL = 0x00000000;
constexpr int MB_SYSTEMMODAL = 0x00001000;
constexpr int MB_TASKMODAL = 0x00002000;
constexpr int MB_SETFOREGROUND = 0x00010000;
constexpr int MB_TOPMOST = 0x00040000;

// MessageBoxA's button codes.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

// The buttons of a flag word in the system's order, as button codes. An unknown type gives OK.
std::vector<int> MessageBoxButtonIds(int Flags);
// The code that Esc and the close box give: Cancel where there is one, OK for a lone OK
// button, else 0 (the box cannot be closed that way).
int MessageBoxEscapeId(int Flags);

// The system message box owned by the application: text, title, the buttons, icon, beep and
// default button of `Flags`. The other windows are blocked while it is open, and the window
// that was active is activated again afterwards. Returns the pressed button's code.
int ShowMessageBox(const std::string& Text, const std::string& Caption, int Flags);

// ---- Wait cursor ----

// BeginWaitCursor calls not yet matched by EndWaitCursor.
extern int WaitCursorCount;

void BeginWaitCursor();
void EndWaitCursor();  // a surplus call changes nothing
