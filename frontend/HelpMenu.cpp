// The "Help" label at the top right and its menu: the program's help file and its questions
// page in the help viewer, and the maker's two web pages on the desktop.
#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include "frontend/HTMLHelp_Decl.h"
#include "frontend/ResStr.h"
#include "frontend/UtilFuncs.h"
#include "frontend/main.h"
#include "platform/Application.h"
#include "platform/ExtCtrls.h"
#include "platform/Shell.h"

namespace {

// The label is a plain QLabel: its mouse events reach the window through this filter.
class THelpLabelEvents : public QObject {
 public:
  THelpLabelEvents(TFormMain* Form, QLabel* Label) : QObject(Label), FForm(Form) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseMove) {
      Guarded([this] { FForm->Label1MouseMove(); });
    } else if (e->type() == QEvent::MouseButtonPress) {
      const QPoint pos = static_cast<QMouseEvent*>(e)->position().toPoint();
      Guarded([this, pos] { FForm->Label1MouseDown(pos); });
    }
    return false;
  }

 private:
  TFormMain* FForm;
};

void SetLabelColour(QLabel* Label, Qt::GlobalColor Colour) {
  QPalette p = Label->palette();
  p.setColor(QPalette::WindowText, Colour);
  Label->setPalette(p);
}

// The menu's commands show nothing when they fail: no message, no log line.
template <typename F>
void Silently(F&& f) noexcept {
  try {
    f();
  } catch (...) {
  }
}

// The item's handler guards itself.
void BindItem(QAction* Item, TFormMain* Form, void (TFormMain::*Handler)()) {
  QObject::connect(Item, &QAction::triggered, Form, [Form, Handler] { (Form->*Handler)(); });
}

}  // namespace

void TFormMain::WireHelpMenu() {
  if (FHelpMenuWired) return;
  FHelpMenuWired = true;
  Label1->setMouseTracking(true);
  Label1->installEventFilter(new THelpLabelEvents(this, Label1));
  Image1->OnMouseMove = [this](const QPoint&) { Image1MouseMove(); };
  BindItem(Contents1, this, &TFormMain::Contents1Click);
  BindItem(Index1, this, &TFormMain::Index1Click);
  BindItem(Tr1, this, &TFormMain::Tr1Click);
  BindItem(TechnicalSupport1, this, &TFormMain::TechnicalSupport1Click);
  BindItem(Ostrelontheweb1, this, &TFormMain::Ostrelontheweb1Click);
}

void TFormMain::Label1MouseMove() { SetLabelColour(Label1, Qt::blue); }

// Leaving the label onto the band below it acts as the label's mouse-leave.
void TFormMain::Image1MouseMove() { SetLabelColour(Label1, Qt::black); }

void TFormMain::Label1MouseDown(const QPoint& Pos) { PopupMenu2->popup(Label1->mapToGlobal(Pos)); }

void TFormMain::Contents1Click() {
  // In the programs' own viewer: a Linux desktop seldom has a program for .chm files.
  Silently([this] { HtmlHelp(this, HelpFileName(), HH_DISPLAY_TOC, 0); });
}

void TFormMain::Index1Click() {
  Silently([this] { HtmlHelp(this, HelpFileName(), HH_DISPLAY_INDEX, 0); });
}

void TFormMain::Tr1Click() {
  Silently([this] { HtmlHelp(this, HelpFileName() + SFaqTopic, HH_DISPLAY_TOC, 0); });
}

void TFormMain::TechnicalSupport1Click() {
  Silently([] { ShellOpen(SSupportPage); });
}

void TFormMain::Ostrelontheweb1Click() {
  Silently([] { ShellOpen(SHomePage); });
}
