// What a user sees of a fixed dialog's layout, whatever its coordinates: every control whole
// inside the dialog and inside the group it belongs to, clear of the group's title, no two
// controls of one parent painting over each other, and every caption wide enough to show whole.
#pragma once

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QtMath>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QWidget>
#include <gtest/gtest.h>

#include "tests/TestSupport.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace dialoglayout {

inline std::string Name(const QWidget* w) { return w->objectName().toStdString(); }

// The controls a user sees: the dialog's shown children and those of its groups.
inline std::vector<QWidget*> Controls(QWidget* dialog) {
  std::vector<QWidget*> controls;
  for (QWidget* w : dialog->findChildren<QWidget*>()) {
    if (w->isWindow() || w->isHidden()) continue;
    QWidget* parent = w->parentWidget();
    if (parent == dialog || (qobject_cast<QGroupBox*>(parent) && parent->parentWidget() == dialog))
      controls.push_back(w);
  }
  return controls;
}

// The room a caption needs: its text's width (with the box or the button around it).
inline int CaptionRoom(QWidget* w) {
  if (auto* l = qobject_cast<QLabel*>(w)) return l->fontMetrics().horizontalAdvance(l->text());
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text().isEmpty() ? 0 : b->sizeHint().width();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->fontMetrics().horizontalAdvance(g->title());
  return 0;
}

// What `w` paints of its own, without a background, at its device pixel ratio.
inline QImage Ink(QWidget* w) {
  QImage image = testsupport::ImageFor(w, Qt::transparent);
  w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// Whether two controls of one parent paint the same pixel: their boxes may overlap where at
// most one of them paints (a label in the margin under a slider's ticks).
inline bool PaintOverEachOther(QWidget* a, QWidget* b) {
  const QRect both = a->geometry().intersected(b->geometry());
  if (both.isEmpty()) return false;
  const QImage inkA = Ink(a), inkB = Ink(b);
  const qreal ratio = inkA.devicePixelRatio();
  for (int y = qFloor(both.top() * ratio); y < qCeil((both.bottom() + 1) * ratio); ++y)
    for (int x = qFloor(both.left() * ratio); x < qCeil((both.right() + 1) * ratio); ++x) {
      const QPoint pa(x - qRound(a->x() * ratio), y - qRound(a->y() * ratio));
      const QPoint pb(x - qRound(b->x() * ratio), y - qRound(b->y() * ratio));
      if (inkA.valid(pa) && inkB.valid(pb) && qAlpha(inkA.pixel(pa)) > 0 && qAlpha(inkB.pixel(pb)) > 0)
        return true;
    }
  return false;
}

// `lines` are thin rules drawn between rows (a bevel): they may touch what they separate.
inline void ExpectReadable(QWidget* dialog, const std::vector<QWidget*>& lines = {}) {
  const std::vector<QWidget*> controls = Controls(dialog);
  ASSERT_FALSE(controls.empty());
  auto isLine = [&](QWidget* w) { return std::find(lines.begin(), lines.end(), w) != lines.end(); };
  for (QWidget* c : controls) {
    SCOPED_TRACE(Name(c));
    const QRect inDialog(c->mapTo(dialog, QPoint(0, 0)), c->size());
    EXPECT_TRUE(dialog->rect().contains(inDialog)) << "outside the dialog";
    if (auto* group = qobject_cast<QGroupBox*>(c->parentWidget())) {
      EXPECT_TRUE(group->rect().contains(c->geometry())) << "outside its group";
      QStyleOptionGroupBox option;
      option.initFrom(group);
      option.text = group->title();
      option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
      const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                         QStyle::SC_GroupBoxLabel, group);
      EXPECT_FALSE(title.intersects(c->geometry())) << "over the group's title";
    }
    EXPECT_GE(c->width(), CaptionRoom(c)) << "its caption is cut";
    for (QWidget* other : controls) {
      if (other != c && other->parentWidget() == c->parentWidget() && !isLine(c) && !isLine(other)) {
        EXPECT_FALSE(PaintOverEachOther(c, other)) << "on top of " << Name(other);
      }
    }
  }
}

// No empty band across the dialog, from its top to its bottom, taller than two lines of text:
// nothing left out leaves a hole.
inline void ExpectNoEmptyBand(QWidget* dialog) {
  std::vector<std::pair<int, int>> spans;
  for (QWidget* c : Controls(dialog)) {
    const int top = c->mapTo(dialog, QPoint(0, 0)).y();
    spans.emplace_back(top, top + c->height());
  }
  spans.emplace_back(dialog->height(), dialog->height());
  std::sort(spans.begin(), spans.end());
  const int most = 2 * dialog->fontMetrics().height();
  int covered = 0;
  for (const auto& [top, bottom] : spans) {
    EXPECT_LE(top - covered, most) << "nothing between y " << covered << " and " << top;
    covered = std::max(covered, bottom);
  }
}

// A label that names the control to its right: on the control's line, ending before it.
inline void ExpectBeside(QWidget* label, QWidget* control) {
  SCOPED_TRACE(Name(label) + " beside " + Name(control));
  const QRect l = label->geometry(), c = control->geometry();
  EXPECT_EQ(label->parentWidget(), control->parentWidget());
  EXPECT_LT(l.right(), c.left());
  EXPECT_LT(c.left() - l.right(), 3 * label->fontMetrics().averageCharWidth()) << "far from it";
  EXPECT_TRUE(c.top() <= l.center().y() && l.center().y() <= c.bottom()) << "not on its line";
}

// A label that names an end of the control above it: under it, at that end.
inline void ExpectUnderEnd(QWidget* label, QWidget* control, bool rightEnd) {
  SCOPED_TRACE(Name(label) + " under " + Name(control));
  const QRect l = label->geometry(), c = control->geometry();
  EXPECT_EQ(label->parentWidget(), control->parentWidget());
  EXPECT_GE(l.top(), c.center().y()) << "not under it";
  EXPECT_LT(l.top() - c.bottom(), l.height()) << "far from it";
  if (rightEnd)
    EXPECT_TRUE(l.right() <= c.right() && l.right() > c.right() - c.width() / 4) << "not at its right end";
  else
    EXPECT_TRUE(l.left() >= c.left() && l.left() < c.left() + c.width() / 4) << "not at its left end";
}

}  // namespace dialoglayout
