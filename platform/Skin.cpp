/*
 * Turns a top-level QWidget into a frameless window with a drawn border, caption bar and client
 * area, and loads a Qt style sheet that restyles them. TSeSkinEngine reads and checks the sheet
 * and emits SkinChanged when the text in force changes. Each TSeSkinForm connected to it sets that
 * sheet on its frame, from which it cascades to the caption, its buttons and the client area. The
 * form filters its window's events to lay out the three child widgets and keep the caption in step
 * with title, icon, state and activation. The caption and frame call back into the form for
 * dragging, sizing and the system menu, and hand moves and resizes to the compositor where clients
 * cannot place windows.
 */
#include "platform/Skin.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QShortcut>
#include <QStringDecoder>
#include <QStyleOption>
#include <QStylePainter>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "platform/SysUtils.h"
#include "platform/X11WindowHints.h"

// ---- Skin engine -------------------------------------------------------------------------

namespace {

// The handler in force before a probe, put back afterwards; it is only set while StyleSheetParses
// runs, and can be null when Qt's default handler was active.
QtMessageHandler gPreviousHandler = nullptr;
// Set by the probe handler and cleared at the start of each check.
bool gParseFailed = false;

// Records Qt's "Could not parse..." warnings during a probe and swallows them; every other message
// goes on to the handler installed before.
void ProbeMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("Could not parse"))) {
    gParseFailed = true;
    return;
  }
  if (gPreviousHandler) gPreviousHandler(type, context, message);
}

// Wayland lets no client place its own window: there the compositor moves and sizes it (and
// nothing snaps).
bool CompositorPlacesWindows() {
  // A prefix test, so variants such as "wayland-egl" match as well.
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Widgets whose look depends on a dynamic property must be polished again when it changes.
void Repolish(QWidget* w) {
  // Unpolishing and polishing again makes Qt match property selectors such as [active="false"]
  // anew; update then repaints with the new rules.
  w->style()->unpolish(w);
  w->style()->polish(w);
  w->update();
}

}  // namespace

TSeSkinEngine::TSeSkinEngine(QObject* parent) : QObject(parent) {}

bool TSeSkinEngine::StyleSheetParses(const QString& Sheet) {
  // A blank sheet counts as parsing, so LoadFromFile can turn it into the built-in look.
  if (Sheet.trimmed().isEmpty()) return true;
  // Qt reads a sheet that fails as rules once more as the declarations of one widget, and
  // warns only when that fails too. A rule of ours after the sheet tells the two apart: it
  // takes effect only when the whole text was read as rules, to its end.
  static const QColor mark(0xfe, 0x01, 0x02);
  // Polishing runs synchronously, so every warning the probe causes arrives while this handler is
  // installed.
  gParseFailed = false;
  gPreviousHandler = qInstallMessageHandler(ProbeMessageHandler);
  bool marked;
  {
    // The probe lives in its own block, so it is destroyed before the earlier handler goes back
    // in.
    QWidget probe;
    probe.setObjectName(QStringLiteral("SkinProbe"));
    // The mark rule is appended after a newline. For example, "QLabel { color: red; }" becomes
    // that text followed by "#SkinProbe { color: #fe0102; }".
    probe.setStyleSheet(Sheet + QStringLiteral("\n#SkinProbe { color: %1; }").arg(mark.name()));
    // ensurePolished applies the sheet to the probe's palette without showing it.
    probe.ensurePolished();
    // A style sheet's color property sets the palette's WindowText, so an equal colour shows that
    // the mark rule was read.
    marked = probe.palette().color(QPalette::WindowText) == mark;
  }
  qInstallMessageHandler(gPreviousHandler);
  gPreviousHandler = nullptr;
  // Both tests must pass: no parse warning, and the mark rule reached.
  return !gParseFailed && marked;
}

bool TSeSkinEngine::LoadFromFile(const std::string& FileName) {
  // The name is stored even when loading fails, so SkinFile reports what was asked for.
  FSkinFile = FileName;
  QString sheet;
  if (!FileName.empty()) {
    // ProgramFolder() is prepended as it stands, with no separator added; "skin" becomes
    // ProgramFolder() + "skin".
    const std::string path = FileName[0] == '/' ? FileName : ProgramFolder() + FileName;
    QFile file(QString::fromStdString(path));
    // isFile rejects folders and paths that do not exist before the open is tried.
    if (QFileInfo(file).isFile() && file.open(QIODevice::ReadOnly)) {
      const QByteArray data = file.readAll();
      // A style sheet is UTF-8 text: anything else is a broken skin, not a sheet to guess at.
      QStringDecoder decoder(QStringDecoder::Utf8);
      const QString text = decoder(data);
      // A read error, invalid UTF-8, a NUL byte or a sheet that does not parse all leave `sheet`
      // empty, which is the built-in look.
      if (file.error() == QFileDevice::NoError && !decoder.hasError() && !data.contains('\0') &&
          StyleSheetParses(text))
        sheet = text.trimmed().isEmpty() ? QString() : text;
    }
  }
  // SkinChanged is emitted only when the text differs. Reloading the same file restyles nothing; a
  // failed load after a working skin clears it and does emit.
  if (sheet != FStyleSheet) {
    FStyleSheet = sheet;
    emit SkinChanged();
  }
  // A failed or blank load yields false, because the empty built-in sheet is not active.
  return Active();
}

// ---- Border widgets -----------------------------------------------------------------------

// A caption-bar button: the style draws its panel (skin rules for QToolButton), we draw the
// glyph in the button's text colour.
class TSeCaptionButton : public QToolButton {
 public:
  // The object name serves #id selectors and the "kind" property serves [kind="..."] selectors.
  // NoFocus keeps a click from taking focus from the client. The 18 px height plus the caption's 3
  // px margins on each side gives CaptionHeight 24.
  TSeCaptionButton(TSeSkinForm::TCaptionButton kind, const char* name, const char* kindName, QWidget* parent)
      : QToolButton(parent), FKind(kind) {
    setObjectName(QLatin1String(name));
    setProperty("kind", QLatin1String(kindName));
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(20, 18);
  }
  // Set by RollUp/RollDown and UpdateMaximizeGlyph; paintEvent reads them to pick the glyph.
  bool Rolled = false;     // roll-up button: shows "roll down"
  bool Maximized = false;  // maximise button: shows "restore"

 protected:
  // The style is asked for the button panel only; text, icon and menu arrow are cleared so that
  // the glyph below is the only content.
  void paintEvent(QPaintEvent*) override {
    QStylePainter p(this);
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    opt.text.clear();
    opt.icon = QIcon();
    opt.features &= ~QStyleOptionToolButton::HasMenu;
    p.drawComplexControl(QStyle::CC_ToolButton, opt);

    // The system button shows the window's icon, or else the application's, at 16x16 centred: in a
    // 20x18 button that is the rect (2, 1, 16, 16).
    if (FKind == TSeSkinForm::cbSystem) {
      QIcon icon = window()->windowIcon();
      if (icon.isNull()) icon = QApplication::windowIcon();
      icon.paint(&p, QRect((width() - 16) / 2, (height() - 16) / 2, 16, 16));
      return;
    }
    QColor c = palette().color(QPalette::ButtonText);
    // A disabled button draws its glyph at 40% opacity.
    if (!isEnabled()) c.setAlphaF(0.4);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The centre drops one pixel while the button is held down. For 20x18, m is (10, 9), or (10,
    // 10) when pressed.
    const QPointF m(width() / 2.0, height() / 2.0 + (isDown() ? 1 : 0));
    QPen pen(c, 1.6, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (FKind) {
      case TSeSkinForm::cbClose:
        // Two 7 px diagonals crossing at the centre make the close cross.
        p.drawLine(m + QPointF(-3.5, -3.5), m + QPointF(3.5, 3.5));
        p.drawLine(m + QPointF(-3.5, 3.5), m + QPointF(3.5, -3.5));
        break;
      // An 8x2 bar below the centre: for m (10, 9) it spans x 6 to 14 from y 11.5.
      case TSeSkinForm::cbMinimize: p.fillRect(QRectF(m.x() - 4, m.y() + 2.5, 8, 2), c); break;
      case TSeSkinForm::cbMaximize:
        // Antialiasing is turned off with a 1 px pen, so the boxes land on whole pixels. A drawn
        // 7x6 rect covers 8x7 pixels, hence width + 1 for the title bars.
        p.setRenderHint(QPainter::Antialiasing, false);
        pen.setWidth(1);
        p.setPen(pen);
        if (Maximized) {
          // Restore glyph: two 7x6 boxes offset by 3 px. The back box is drawn first, then the
          // front box's inside is filled with the Button colour to hide the back box's lines, then
          // its outline is drawn.
          const QRect back(int(m.x()) - 2, int(m.y()) - 5, 7, 6);
          const QRect front(int(m.x()) - 5, int(m.y()) - 2, 7, 6);
          p.drawRect(back);
          p.fillRect(back.left(), back.top(), back.width() + 1, 2, c);
          p.fillRect(front.adjusted(1, 1, 0, 0), palette().color(QPalette::Button));
          p.drawRect(front);
          p.fillRect(front.left(), front.top(), front.width() + 1, 2, c);
        } else {
          // Maximise glyph: one 8x7 box with a 2 px title bar.
          const QRect r(int(m.x()) - 4, int(m.y()) - 4, 8, 7);
          p.drawRect(r);
          p.fillRect(r.left(), r.top(), r.width() + 1, 2, c);
        }
        break;
      case TSeSkinForm::cbRollUp: {
        QPainterPath path;
        // Rolled up, the triangle points down (roll down); otherwise it points up.
        if (Rolled) {
          path.moveTo(m + QPointF(-4, -2));
          path.lineTo(m + QPointF(4, -2));
          path.lineTo(m + QPointF(0, 2.5));
        } else {
          path.moveTo(m + QPointF(-4, 2));
          path.lineTo(m + QPointF(4, 2));
          path.lineTo(m + QPointF(0, -2.5));
        }
        path.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPath(path);
        break;
      }
      case TSeSkinForm::cbSystem: break;
    }
  }

 private:
  TSeSkinForm::TCaptionButton FKind;
};

// Paints the built-in look, then whatever the skin sets for the widget's background.
static void PaintStyledBackground(QWidget* w, QPainter& p) {
  // initFrom copies state, palette and rect. Drawing PE_Widget after the built-in fill lets the
  // skin's background and border rules paint over it.
  QStyleOption opt;
  opt.initFrom(w);
  w->style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, w);
}

class TSeSkinCaption : public QWidget {
 public:
  // "active" starts true, so [active="true"] rules match before the first activation change.
  TSeSkinCaption(TSeSkinForm* owner, QWidget* parent) : QWidget(parent), F(owner) {
    setObjectName(QStringLiteral("SkinCaption"));
    setProperty("active", true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // An inactive caption keeps the hue and brightness but loses two thirds of its saturation;
    // hsv(210, 200, 220) becomes hsv(210, 66, 220).
    const bool active = property("active").toBool();
    QColor base = palette().color(QPalette::Highlight);
    if (!active) base = QColor::fromHsv(base.hue(), base.saturation() / 3, base.value());
    // A vertical gradient from the base lightened 125% at the top to darkened 115% at the bottom.
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, base.lighter(125));
    g.setColorAt(1, base.darker(115));
    p.fillRect(rect(), g);
    PaintStyledBackground(this, p);
  }
  // A left press on a window that is not maximised starts a drag. Where the compositor places
  // windows and startSystemMove succeeds, it takes over; if it fails, the caption drags the window
  // itself. A right press opens the system menu at the cursor.
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && !F->Form()->isMaximized()) {
      if (CompositorPlacesWindows() && window()->windowHandle()->startSystemMove()) return e->accept();
      FDragging = true;
      // The offset from the window corner to the cursor. With the cursor at (500, 300) and the
      // window at (400, 280) it is (100, 20); moving the cursor to (600, 350) asks MoveTo for
      // (500, 330), which may snap.
      FDragOffset = e->globalPosition().toPoint() - F->Form()->pos();
    } else if (e->button() == Qt::RightButton) {
      F->ShowSystemMenu(e->globalPosition().toPoint());
    }
    e->accept();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    // Moving only while the left button is still held keeps a release that never arrived from
    // dragging the window.
    if (FDragging && (e->buttons() & Qt::LeftButton)) F->MoveTo(e->globalPosition().toPoint() - FDragOffset);
    e->accept();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) FDragging = false;
    e->accept();
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) {
      // The second press of a double click set FDragging; clearing it keeps the window from moving
      // after it is maximised or restored.
      FDragging = false;
      F->ToggleMaximize();
    }
    e->accept();
  }

 private:
  TSeSkinForm* F;
  bool FDragging = false;
  QPoint FDragOffset;
};

class TSeSkinClient : public QWidget {
 public:
  explicit TSeSkinClient(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("SkinClient")); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The Window colour is filled first, so a skin without background rules still covers the area.
    p.fillRect(rect(), palette().color(QPalette::Window));
    PaintStyledBackground(this, p);
  }
};

// The whole window's background: the sizing border around caption and client area. It also
// runs the keyboard move and size modes of the system menu.
class TSeSkinFrame : public QWidget {
 public:
  TSeSkinFrame(TSeSkinForm* owner, QWidget* parent) : QWidget(parent), F(owner) {
    setObjectName(QStringLiteral("SkinFrame"));
    // Mouse tracking delivers moves without a button, so the cursor can follow the border under
    // it.
    setMouseTracking(true);
  }

  enum TKeyMode { kmNone, kmMove, kmSize };

  // Records the geometry and cursor at the start and grabs mouse and keyboard, so arrows, clicks
  // and cursor moves come here until Enter, Escape or a click ends the mode.
  void EnterKeyMode(TKeyMode mode) {
    FKeyMode = mode;
    FStartGeometry = F->Form()->geometry();
    FStartPos = QCursor::pos();
    setFocus();
    grabMouse(mode == kmMove ? Qt::SizeAllCursor : Qt::SizeFDiagCursor);
    grabKeyboard();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The border is the Highlight colour darkened 140%, with a one-pixel outline darker still.
    const QColor base = palette().color(QPalette::Highlight).darker(140);
    p.fillRect(rect(), base);
    p.setPen(base.darker(170));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    PaintStyledBackground(this, p);
  }

  // In a key mode any click ends it and keeps the current geometry. A left press on the border
  // records the edges, start geometry and cursor that SizeTo works from.
  void mousePressEvent(QMouseEvent* e) override {
    if (FKeyMode != kmNone) {
      LeaveKeyMode();
    } else if (e->button() == Qt::LeftButton) {
      FEdges = EdgesAt(e->position().toPoint());
      if (FEdges && CompositorPlacesWindows() && window()->windowHandle()->startSystemResize(FEdges)) {
        // The compositor does the resize, so the edges are cleared and later moves do not size the
        // window too.
        FEdges = {};
        return e->accept();
      }
      FStartGeometry = F->Form()->geometry();
      FStartPos = e->globalPosition().toPoint();
    }
    e->accept();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    const QPoint global = e->globalPosition().toPoint();
    // Move mode follows the cursor's distance from where the mode began; size mode moves the
    // bottom-right corner the same way.
    if (FKeyMode == kmMove) {
      F->MoveTo(FStartGeometry.topLeft() + global - FStartPos);
    } else if (FKeyMode == kmSize) {
      SizeTo(Qt::RightEdge | Qt::BottomEdge, global - FStartPos);
    } else if (FEdges && (e->buttons() & Qt::LeftButton)) {
      SizeTo(FEdges, global - FStartPos);
    } else if (!(e->buttons() & Qt::LeftButton)) {
      // With no button held, only the cursor shape follows the border under it.
      SetCursorFor(EdgesAt(e->position().toPoint()));
    }
    e->accept();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) FEdges = {};
    e->accept();
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Outside a key mode, keys go to the default handling.
    if (FKeyMode == kmNone) return QWidget::keyPressEvent(e);
    // Each arrow press adds 8 px to FKeyOffset, which is applied to the start geometry; three
    // Right presses give +24 px.
    const int step = 8;
    QPoint d;
    switch (e->key()) {
      case Qt::Key_Left: d = QPoint(-step, 0); break;
      case Qt::Key_Right: d = QPoint(step, 0); break;
      case Qt::Key_Up: d = QPoint(0, -step); break;
      case Qt::Key_Down: d = QPoint(0, step); break;
      case Qt::Key_Return:
      case Qt::Key_Enter: LeaveKeyMode(); return;
      case Qt::Key_Escape:
        // Escape puts back the geometry from the start of the mode.
        F->Form()->setGeometry(FStartGeometry);
        LeaveKeyMode();
        return;
      // Other keys are ignored and the mode stays on.
      default: return;
    }
    FKeyOffset += d;
    if (FKeyMode == kmMove)
      F->MoveTo(FStartGeometry.topLeft() + FKeyOffset);
    else
      SizeTo(Qt::RightEdge | Qt::BottomEdge, FKeyOffset);
  }

 private:
  // Clears the mode and offset and gives up both grabs.
  void LeaveKeyMode() {
    FKeyMode = kmNone;
    FKeyOffset = QPoint();
    releaseKeyboard();
    releaseMouse();
  }

  // A point within b = 4 px of a side picks that edge. Along a border, within 16 px of a corner
  // also picks the crossing edge. For width 300, (10, 2) is top-left, (150, 2) top only, and (2,
  // 100) left only in a 400 px tall frame.
  Qt::Edges EdgesAt(const QPoint& p) const {
    QWidget* form = F->Form();
    // No edge is offered when the form is not Sizeable, or is maximised or minimised.
    if (!F->Sizeable || form->isMaximized() || form->isMinimized()) return {};
    const int b = TSeSkinForm::BorderWidth, grip = 16;
    bool left = p.x() < b, right = p.x() >= width() - b;
    bool top = p.y() < b, bottom = p.y() >= height() - b;
    if (top || bottom) {
      left = left || p.x() < grip;
      right = right || p.x() >= width() - grip;
    }
    if (left || right) {
      top = top || p.y() < grip;
      bottom = bottom || p.y() >= height() - grip;
    }
    if (F->RolledUp()) top = bottom = false;  // a rolled-up window keeps its caption height
    Qt::Edges edges;
    if (left) edges |= Qt::LeftEdge;
    if (right) edges |= Qt::RightEdge;
    if (top) edges |= Qt::TopEdge;
    if (bottom) edges |= Qt::BottomEdge;
    return edges;
  }

  // Top-left and bottom-right corners take the back-slash diagonal cursor, the other corners the
  // forward one. A bare side takes the horizontal or vertical cursor, and no edge restores the
  // default.
  void SetCursorFor(Qt::Edges e) {
    const bool h = e & (Qt::LeftEdge | Qt::RightEdge), v = e & (Qt::TopEdge | Qt::BottomEdge);
    if (h && v) {
      const bool main = (e & Qt::LeftEdge && e & Qt::TopEdge) || (e & Qt::RightEdge && e & Qt::BottomEdge);
      setCursor(main ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
    } else if (h) {
      setCursor(Qt::SizeHorCursor);
    } else if (v) {
      setCursor(Qt::SizeVerCursor);
    } else {
      unsetCursor();
    }
  }

  // The start geometry with the given edges moved by d, kept within the size limits.
  void SizeTo(Qt::Edges edges, const QPoint& d) {
    QWidget* form = F->Form();
    // A rolled-up window sizes only horizontally.
    if (F->RolledUp()) edges &= ~(Qt::TopEdge | Qt::BottomEdge);
    // MinimumFormSize is at least 178x32 with five buttons; the maximum comes from the form.
    const QSize mn = F->MinimumFormSize(), mx = form->maximumSize();
    QRect g = FStartGeometry;
    if (edges & Qt::LeftEdge)
      g.setLeft(std::clamp(g.left() + d.x(), g.right() + 1 - mx.width(), g.right() + 1 - mn.width()));
    if (edges & Qt::RightEdge)
      g.setRight(std::clamp(g.right() + d.x(), g.left() - 1 + mn.width(), g.left() - 1 + mx.width()));
    if (edges & Qt::TopEdge)
      g.setTop(std::clamp(g.top() + d.y(), g.bottom() + 1 - mx.height(), g.bottom() + 1 - mn.height()));
    if (edges & Qt::BottomEdge)
      g.setBottom(std::clamp(g.bottom() + d.y(), g.top() - 1 + mn.height(), g.top() - 1 + mx.height()));
    // The resize reaches the form's Resize event, which lays out the children again.
    if (g != form->geometry()) form->setGeometry(g);
  }

  TSeSkinForm* F;
  // The edges held by the current left-button drag; empty when none.
  Qt::Edges FEdges;
  QRect FStartGeometry;
  QPoint FStartPos;
  TKeyMode FKeyMode = kmNone;
  // The arrow-key offset accumulated since the key mode began.
  QPoint FKeyOffset;
};

// ---- Skinned form border -------------------------------------------------------------------

TSeSkinForm::TSeSkinForm(QWidget* Form, TSeSkinEngine* Engine) : QObject(Form), FForm(Form) {
  // The window system draws no frame; the hint flags remain set alongside FramelessWindowHint.
  FForm->setWindowFlags(FForm->windowFlags() | Qt::Window | Qt::FramelessWindowHint |
                        Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);

  // The caption and client area are children of the frame, so the sheet set on the frame reaches
  // all three.
  FFrame = new TSeSkinFrame(this, FForm);
  FCaption = new TSeSkinCaption(this, FFrame);
  FClient = new TSeSkinClient(FFrame);

  // The built-in look of the caption bar: the selection colours; a skin's rules win.
  QPalette pal = FCaption->palette();
  // Caption text and glyphs take the selection text colour, and the button panels the selection
  // colour.
  pal.setColor(QPalette::WindowText, pal.color(QPalette::HighlightedText));
  pal.setColor(QPalette::ButtonText, pal.color(QPalette::HighlightedText));
  pal.setColor(QPalette::Button, pal.color(QPalette::Highlight));
  FCaption->setPalette(pal);

  auto* row = new QHBoxLayout(FCaption);
  // 3 px margins around the 18 px buttons give the 24 px caption.
  row->setContentsMargins(3, 3, 3, 3);
  row->setSpacing(2);
  // Each button is stored in FButtons under its kind; five are created.
  auto addButton = [&](TCaptionButton kind, const char* name, const char* kindName) {
    auto* b = new TSeCaptionButton(kind, name, kindName, FCaption);
    FButtons[kind] = b;
    return b;
  };
  auto* sys = addButton(cbSystem, "SkinSystemButton", "system");
  row->addWidget(sys);
  FCaptionText = new QLabel(FForm->windowTitle(), FCaption);
  FCaptionText->setObjectName(QStringLiteral("SkinCaptionText"));
  // The Ignored width lets a long title shrink instead of widening the caption, and stretch 1
  // gives it the spare room, pushing the buttons to the right.
  FCaptionText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  QFont font = FCaptionText->font();
  font.setBold(true);
  FCaptionText->setFont(font);
  row->addSpacing(2);
  row->addWidget(FCaptionText, 1);
  auto* roll = addButton(cbRollUp, "SkinRollUpButton", "rollup");
  auto* min = addButton(cbMinimize, "SkinMinimizeButton", "minimize");
  auto* max = addButton(cbMaximize, "SkinMaximizeButton", "maximize");
  auto* close = addButton(cbClose, "SkinCloseButton", "close");
  row->addWidget(roll);
  row->addWidget(min);
  row->addWidget(max);
  row->addSpacing(3);
  row->addWidget(close);
  roll->setToolTip(tr("Roll up"));
  min->setToolTip(tr("Minimize"));
  max->setToolTip(tr("Maximize"));
  close->setToolTip(tr("Close"));

  FSystemMenu = new QMenu(FForm);
  // Restore rolls a rolled-up window down; otherwise it shows the window in its normal state.
  FActRestore = FSystemMenu->addAction(tr("&Restore"), this, [this] {
    if (FRolledUp)
      RollDown();
    else
      FForm->showNormal();
  });
  FActMove = FSystemMenu->addAction(tr("&Move"), this, [this] { EnterKeyboardMode(false); });
  FActSize = FSystemMenu->addAction(tr("&Size"), this, [this] { EnterKeyboardMode(true); });
  FActMinimize = FSystemMenu->addAction(tr("Mi&nimize"), this, [this] { Minimize(); });
  // This item only maximises; it does not restore.
  FActMaximize = FSystemMenu->addAction(tr("Ma&ximize"), this, [this] {
    if (!FForm->isMaximized()) ToggleMaximize();
  });
  FSystemMenu->addSeparator();
  // Text after the tab shows in the menu's shortcut column.
  FActClose = FSystemMenu->addAction(tr("&Close") + QStringLiteral("\tAlt+F4"), FForm, &QWidget::close);
  QFont bold = FActClose->font();
  bold.setBold(true);
  FActClose->setFont(bold);

  // The system button opens the menu below its own bottom-left corner.
  connect(sys, &QToolButton::clicked, this,
          [this, sys] { ShowSystemMenu(sys->mapToGlobal(QPoint(0, sys->height()))); });
  connect(roll, &QToolButton::clicked, this, &TSeSkinForm::ToggleRollUp);
  connect(min, &QToolButton::clicked, this, &TSeSkinForm::Minimize);
  connect(max, &QToolButton::clicked, this, &TSeSkinForm::ToggleMaximize);
  connect(close, &QToolButton::clicked, FForm, &QWidget::close);
  // Alt+Space opens the menu below the caption's left corner.
  auto* menuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), FForm);
  connect(menuKey, &QShortcut::activated, this,
          [this] { ShowSystemMenu(FCaption->mapToGlobal(QPoint(0, FCaption->height()))); });

  FForm->installEventFilter(this);
  // SetEngine applies the current sheet, then the children are sized to the form.
  SetEngine(Engine);
  LayoutChildren();
}

TSeSkinForm::~TSeSkinForm() {
  // This object is a child of the form. Removing the filter means the form no longer calls into an
  // object being destroyed.
  if (FForm) FForm->removeEventFilter(this);
}

QWidget* TSeSkinForm::ClientArea() const { return FClient; }
QWidget* TSeSkinForm::CaptionBar() const { return FCaption; }

QAbstractButton* TSeSkinForm::CaptionButton(TCaptionButton Button) const {
  auto it = FButtons.find(Button);
  // Null for a kind that was never created.
  return it == FButtons.end() ? nullptr : it->second;
}

QSize TSeSkinForm::FormSizeFor(const QSize& Client) {
  // Border on every side, caption on top: a 400x300 client needs a 408x332 window.
  return QSize(Client.width() + 2 * BorderWidth, Client.height() + CaptionHeight + 2 * BorderWidth);
}

QSize TSeSkinForm::ClientSize() const {
  // NormalHeight lets a rolled-up form report its unrolled client size; each side is clamped at 0.
  const QSize form(FForm->width(), NormalHeight());
  return QSize(std::max(0, form.width() - 2 * BorderWidth),
               std::max(0, form.height() - CaptionHeight - 2 * BorderWidth));
}

void TSeSkinForm::SetClientSize(int Width, int Height) {
  const QSize size = FormSizeFor(QSize(Width, Height));
  // While rolled up, the width applies now and the height is kept for RollDown.
  if (FRolledUp) {
    FRolledHeight = size.height();
    FForm->resize(size.width(), FForm->height());
  } else {
    FForm->resize(size);
  }
  // A hidden form gets its Resize event only when shown, so the children are laid out here at
  // once; SetAnchors reads the client size at the time it is called.
  LayoutChildren();
}

int TSeSkinForm::NormalHeight() const { return FRolledUp ? FRolledHeight : FForm->height(); }

QSize TSeSkinForm::MinimumFormSize() const {
  // 22 px per button (20 wide plus 2 spacing) plus 60 for the title: 5 buttons give 170, and 178
  // with the border.
  const int buttons = int(FButtons.size()) * 22 + 60;
  const int height = CaptionHeight + 2 * BorderWidth;
  return QSize(std::max(FForm->minimumWidth(), buttons + 2 * BorderWidth),
               std::max(FForm->minimumHeight(), height));
}

void TSeSkinForm::SetAnchors(QWidget* Child, int Anchors) {
  if (!Child) return;
  const bool known = FAnchors.count(Child) != 0;
  // The child's geometry and the client size now become the reference; calling again replaces
  // them.
  FAnchors[Child] = TAnchorInfo{Anchors, Child->geometry(), FClient->size()};
  // The destroyed connection is made only once per child and drops its entry when the child goes.
  if (!known) connect(Child, &QObject::destroyed, this, [this, Child] { FAnchors.erase(Child); });
}

void TSeSkinForm::ApplyAnchors() {
  const QSize cs = FClient->size();
  for (auto& [child, a] : FAnchors) {
    // For a child at (300, 10, 80, 24) anchored when the client was 400 wide, a 500 wide client
    // gives dx 100. With akRight only it moves to left 400; with akLeft|akRight it widens to 180.
    const int dx = cs.width() - a.Client.width(), dy = cs.height() - a.Client.height();
    QRect r = a.Design;
    if ((a.Anchors & akLeft) && (a.Anchors & akRight))
      r.setWidth(std::max(0, a.Design.width() + dx));
    else if (a.Anchors & akRight)
      r.moveLeft(a.Design.left() + dx);
    if ((a.Anchors & akTop) && (a.Anchors & akBottom))
      r.setHeight(std::max(0, a.Design.height() + dy));
    else if (a.Anchors & akBottom)
      r.moveTop(a.Design.top() + dy);
    if (child->geometry() != r) child->setGeometry(r);
  }
}

// The frame fills the form, and the caption spans the top inside the border.
void TSeSkinForm::LayoutChildren() {
  const int w = FForm->width(), h = FForm->height();
  FFrame->setGeometry(0, 0, w, h);
  FCaption->setGeometry(BorderWidth, BorderWidth, std::max(0, w - 2 * BorderWidth), CaptionHeight);
  if (FRolledUp) return;  // the hidden client area keeps its size for rolling down
  // The client area and anchors are only laid out while not rolled up.
  FClient->setGeometry(BorderWidth, BorderWidth + CaptionHeight, std::max(0, w - 2 * BorderWidth),
                       std::max(0, h - CaptionHeight - 2 * BorderWidth));
  ApplyAnchors();
}

void TSeSkinForm::SetEngine(TSeSkinEngine* Engine) {
  // Only the old engine's connections to this form are cut.
  if (FEngine) disconnect(FEngine, nullptr, this, nullptr);
  FEngine = Engine;
  // FEngine is a QPointer: a deleted engine reads as null, and the next ApplySkin falls back to
  // the built-in look.
  if (FEngine) connect(FEngine, &TSeSkinEngine::SkinChanged, this, &TSeSkinForm::ApplySkin);
  ApplySkin();
}

void TSeSkinForm::ApplySkin() {
  const QString sheet = FEngine ? FEngine->StyleSheet() : QString();
  // The sheet is set only when it differs, since setting it restyles the whole frame subtree.
  if (FFrame->styleSheet() != sheet) FFrame->setStyleSheet(sheet);
}

void TSeSkinForm::SetStayOnTop(bool Value) {
  if (FStayOnTop == Value) return;
  FStayOnTop = Value;
  Qt::WindowFlags flags = FForm->windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, Value);
  // Once a native window exists, overrideWindowFlags updates the widget's flags and setFlags
  // updates the live window.
  if (QWindow* window = FForm->windowHandle()) {
    // setWindowFlags would hide the window and forget its state: tell the live window only.
    FForm->overrideWindowFlags(flags);
    window->setFlags(flags);
  } else {
    FForm->setWindowFlags(flags);
  }
}

void TSeSkinForm::RollUp() {
  // Ignored when already rolled up, maximised or minimised.
  if (FRolledUp || FForm->isMaximized() || FForm->isMinimized()) return;
  FRolledHeight = FForm->height();
  FRolledMinHeight = FForm->minimumHeight();
  FRolledUp = true;
  FClient->hide();
  // The minimum height is dropped so the form can shrink to caption and border, 24 + 8 = 32 px;
  // RollDown restores it.
  FForm->setMinimumHeight(0);
  FForm->resize(FForm->width(), CaptionHeight + 2 * BorderWidth);
  LayoutChildren();
  // The cast holds because FButtons is filled only with TSeCaptionButton objects in the
  // constructor.
  auto* b = static_cast<TSeCaptionButton*>(FButtons[cbRollUp]);
  b->Rolled = true;
  b->setToolTip(tr("Roll down"));
  b->update();
}

void TSeSkinForm::RollDown() {
  if (!FRolledUp) return;
  FRolledUp = false;
  // The minimum height is restored before the height comes back, and the layout is done before the
  // client is shown, so it appears at its full size.
  FForm->setMinimumHeight(FRolledMinHeight);
  FForm->resize(FForm->width(), FRolledHeight);
  LayoutChildren();
  FClient->show();
  auto* b = static_cast<TSeCaptionButton*>(FButtons[cbRollUp]);
  b->Rolled = false;
  b->setToolTip(tr("Roll up"));
  b->update();
}

void TSeSkinForm::ToggleRollUp() {
  if (FRolledUp)
    RollDown();
  else
    RollUp();
}

void TSeSkinForm::Minimize() { FForm->showMinimized(); }

void TSeSkinForm::ToggleMaximize() {
  if (FForm->isMaximized()) {
    FForm->showNormal();
  } else {
    // Rolling down first means the maximised window shows its client area.
    RollDown();
    FForm->showMaximized();
  }
}

QRect TSeSkinForm::WorkArea() const {
  // The screen under the window's centre, else the widget's screen, else the primary one; with
  // none at all an empty rect is returned, which MoveTo checks with isValid.
  QScreen* screen = QGuiApplication::screenAt(FForm->geometry().center());
  if (!screen) screen = FForm->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

// Left takes precedence over right and top over bottom. For work area (0, 0, 1920, 1040), window
// (1500, 15, 400, 300) and distance 20, the right gap is 20 so x becomes 1520, and y becomes 0:
// the result is (1520, 0).
QPoint TSeSkinForm::SnapToEdges(const QRect& Window, const QRect& WorkArea, int Distance) {
  int x = Window.x(), y = Window.y();
  const int right = Window.x() + Window.width(), areaRight = WorkArea.x() + WorkArea.width();
  const int bottom = Window.y() + Window.height(), areaBottom = WorkArea.y() + WorkArea.height();
  if (std::abs(Window.x() - WorkArea.x()) <= Distance)
    x = WorkArea.x();
  else if (std::abs(right - areaRight) <= Distance)
    x = areaRight - Window.width();
  if (std::abs(Window.y() - WorkArea.y()) <= Distance)
    y = WorkArea.y();
  else if (std::abs(bottom - areaBottom) <= Distance)
    y = areaBottom - Window.height();
  return QPoint(x, y);
}

void TSeSkinForm::MoveTo(const QPoint& TopLeft) {
  QPoint p = TopLeft;
  if (Magnetic) {
    const QRect area = WorkArea();
    if (area.isValid()) p = SnapToEdges(QRect(TopLeft, FForm->size()), area, MagneticValue);
  }
  // The window is moved only when the position changes.
  if (p != FForm->pos()) FForm->move(p);
}

void TSeSkinForm::UpdateSystemMenu() {
  const bool maximized = FForm->isMaximized(), minimized = FForm->isMinimized();
  const bool normal = !maximized && !minimized;
  // Restore is offered when maximised, minimised or rolled up. Move needs the normal state; Size
  // also needs Sizeable and not rolled up.
  FActRestore->setEnabled(!normal || FRolledUp);
  FActMove->setEnabled(normal);
  FActSize->setEnabled(normal && Sizeable && !FRolledUp);
  FActMinimize->setEnabled(!minimized);
  FActMaximize->setEnabled(!maximized);
  FActClose->setEnabled(true);
}

void TSeSkinForm::ShowSystemMenu(const QPoint& GlobalPos) {
  UpdateSystemMenu();
  FSystemMenu->popup(GlobalPos);
}

void TSeSkinForm::EnterKeyboardMode(bool Sizing) {
  // The menu is still closing: start once it has let go of the mouse.
  QTimer::singleShot(0, this, [this, Sizing] {
    FFrame->EnterKeyMode(Sizing ? TSeSkinFrame::kmSize : TSeSkinFrame::kmMove);
  });
}

void TSeSkinForm::UpdateCaption() { FCaptionText->setText(FForm->windowTitle()); }

// Called on each window state change, so the glyph and tooltip show restore while maximised.
void TSeSkinForm::UpdateMaximizeGlyph() {
  auto* b = static_cast<TSeCaptionButton*>(FButtons[cbMaximize]);
  b->Maximized = FForm->isMaximized();
  b->setToolTip(b->Maximized ? tr("Restore") : tr("Maximize"));
  b->update();
}

void TSeSkinForm::SetCaptionActive(bool Active) {
  // Nothing happens when the state is unchanged.
  if (FCaption->property("active").toBool() == Active) return;
  FCaption->setProperty("active", Active);
  // Without a sheet, paintEvent reads the property itself, so a repaint is enough; with one, the
  // caption, its text and its buttons are repolished so [active] selectors match again.
  if (FFrame->styleSheet().isEmpty()) {
    FCaption->update();
    return;
  }
  Repolish(FCaption);
  Repolish(FCaptionText);
  for (auto& [kind, b] : FButtons) Repolish(b);
}

void TSeSkinForm::StartFadeIn() {
  if (FadeInTime <= 0) return;
  // A running fade is stopped first; with DeleteWhenStopped it deletes itself, and FFade turns
  // null.
  if (FFade) FFade->stop();
  auto* fade = new QPropertyAnimation(FForm, "windowOpacity", this);
  fade->setDuration(FadeInTime);
  fade->setStartValue(0.0);
  fade->setEndValue(1.0);
  // Opacity is set to 0 before the animation starts, so no opaque frame shows first.
  FForm->setWindowOpacity(0.0);
  fade->start(QAbstractAnimation::DeleteWhenStopped);
  FFade = fade;
}

bool TSeSkinForm::eventFilter(QObject* Watched, QEvent* Event) {
  // Returning false throughout lets the form handle every event as well.
  if (Watched != FForm) return false;
  switch (Event->type()) {
    case QEvent::Resize: LayoutChildren(); break;
    case QEvent::Show:
      LayoutChildren();
      // A spontaneous Show comes from the window system; only the program's own show() resets the
      // iconic start state and fades in.
      if (!Event->spontaneous()) {
        // Sent before the window is mapped: a window minimised once and restored by the window
        // manager would be mapped as an icon again.
        ClearIconicStartState(FForm);
        StartFadeIn();
      }
      break;
    case QEvent::WindowTitleChange: UpdateCaption(); break;
    // The system button paints the window icon, so it is repainted when the icon changes.
    case QEvent::WindowIconChange: FButtons[cbSystem]->update(); break;
    case QEvent::WindowStateChange: UpdateMaximizeGlyph(); break;
    case QEvent::ActivationChange: SetCaptionActive(FForm->isActiveWindow()); break;
    default: break;
  }
  return false;
}

// ---- Skinned controls ----------------------------------------------------------------------

TSeSkinButton::TSeSkinButton(QWidget* parent) : QPushButton(parent) {}
TSeSkinButton::TSeSkinButton(const QString& Text, QWidget* parent) : QPushButton(Text, parent) {}

// Without auto fill the skinned background shows through the check box.
TSeSkinCheckBox::TSeSkinCheckBox(QWidget* parent) : QCheckBox(parent) { setAutoFillBackground(false); }
TSeSkinCheckBox::TSeSkinCheckBox(const QString& Text, QWidget* parent) : QCheckBox(Text, parent) {
  setAutoFillBackground(false);
}

QIcon ProgramIcon(const QString& Program) {
  QIcon icon;
  // Loads ":/images/<Program>-16.png" and the 22, 32 and 48 sizes, then "<Program>.png" registered
  // as 64x64.
  for (int size : {16, 22, 32, 48})
    icon.addFile(QStringLiteral(":/images/%1-%2.png").arg(Program).arg(size), QSize(size, size));
  icon.addFile(QStringLiteral(":/images/%1.png").arg(Program), QSize(64, 64));
  return icon;
}
