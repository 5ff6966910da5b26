/*
 * A flat list view on QTreeWidget whose rows keep their raw texts and a TFileItem pointer, with a
 * multimap from (first sub-item, caption) to rows for lookups without a walk. Rows are added,
 * copied, deleted and re-sorted only through the view's methods, which keep that index and the
 * generation counter in step. Sorting and dragging rows within the list are handed to callbacks,
 * and drops from elsewhere go to OnForeignDrop. Columns widen to fit new rows unless the user
 * sized them. The header keeps a right-aligned caption clear of the sort arrow, and the scroll
 * bars cache their picture.
 */
#include "platform/EnhListView.h"

#include "platform/Application.h"
#include "platform/FileItem.h"
#include "platform/FileNames.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QItemSelection>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QStyle>
#include <QStyleOptionHeaderV2>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The row's data lives beside its texts, so Data(row) needs no lookup. The texts are kept as
// given: a file name need not be valid UTF-8, and what the screen shows of it must not stand in
// for the name.
class TListRow : public QTreeWidgetItem {
 public:
  // AsRow casts every item to this class, which holds for rows made by InsertRow and clone.
  TListRow() : QTreeWidgetItem(QTreeWidgetItem::UserType) {}
  TFileItem* Data = nullptr;
  std::vector<std::string> Texts;  // caption, then the sub-items

  // A column past the stored texts reads as empty, so rows with fewer sub-items than columns need
  // no padding.
  std::string Text(size_t column) const { return column < Texts.size() ? Texts[column] : std::string(); }

  QTreeWidgetItem* clone() const override {
    auto* copy = new TListRow;
    *static_cast<QTreeWidgetItem*>(copy) = *this;  // shown texts, icons and roles
    copy->Data = Data;
    copy->Texts = Texts;
    return copy;
  }
};

TListRow* AsRow(QTreeWidgetItem* item) { return static_cast<TListRow*>(item); }
const TListRow* AsRow(const QTreeWidgetItem* item) { return static_cast<const TListRow*>(item); }

// The column headers. A right-aligned caption ends where the sort arrow begins: the skin's
// style would draw the arrow over its last letters.
class TListHeader : public QHeaderView {
 public:
  using QHeaderView::QHeaderView;

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    const QVariant align = model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole);
    const bool rightAligned = align.isValid() && (Qt::Alignment(align.toInt()) & Qt::AlignRight);
    // Other sections, and a right-aligned one without the arrow, are painted by the base class
    // unchanged.
    if (!rightAligned || !isSortIndicatorShown() || sortIndicatorSection() != logicalIndex) {
      QHeaderView::paintSection(painter, rect, logicalIndex);
      return;
    }
    QStyleOptionHeaderV2 option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    const QString caption = option.text;
    // The section and its arrow, then the caption in the room left of the arrow.
    option.text.clear();
    painter->save();
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
    painter->restore();
    const QRect arrow = style()->subElementRect(QStyle::SE_HeaderArrow, &option, this);
    QRect room = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this);
    // The room ends two pixels left of the arrow; without a valid arrow rectangle the style's
    // label rectangle is kept.
    if (arrow.isValid()) room.setRight(std::min(room.right(), arrow.left() - 2));
    // A caption too long for the room ends in an ellipsis instead of running under the arrow.
    const QString shown = option.fontMetrics.elidedText(caption, Qt::ElideRight, room.width());
    style()->drawItemText(painter, room, int(option.textAlignment) | Qt::AlignVCenter, option.palette,
                          isEnabled(), shown, QPalette::ButtonText);
  }
};

// The list's scroll bars. They fill their own background before the style draws them, so they
// are opaque: a bar that changes is painted alone, without the window's bands and gradients
// under it first. The scroll area raises both bars each time it lays out its parts, which the
// view does after every change of the rows; each raise makes the bar's area to be painted
// again although nothing of it changed. So a bar keeps the picture it painted last and shows
// it again while nothing it shows by has changed: its range, value, steps, size, look, and no
// mouse on it (the style draws the part under the mouse, or pressed, apart).
class TListScrollBar : public QScrollBar {
 public:
  explicit TListScrollBar(Qt::Orientation orientation) : QScrollBar(orientation) {
    setAutoFillBackground(true);
  }

 protected:
  bool event(QEvent* e) override {
    switch (e->type()) {
      case QEvent::StyleChange:
      case QEvent::PaletteChange:
      case QEvent::EnabledChange:
      case QEvent::ActivationChange:
      case QEvent::Resize:
      case QEvent::HoverEnter:
      case QEvent::HoverLeave:
      case QEvent::HoverMove:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      // Each of these changes how the bar looks or begins mouse interaction, so the cached picture
      // is dropped and the next paint redraws it.
      case QEvent::Leave: FPictureValid = false; break;
      default: break;
    }
    return QScrollBar::event(e);
  }
  void sliderChange(SliderChange change) override {
    FPictureValid = false;
    QScrollBar::sliderChange(change);
  }
  void paintEvent(QPaintEvent* e) override {
    const bool mouseOn = underMouse() || isSliderDown() || QWidget::mouseGrabber() == this;
    // With the mouse on the bar, or with a style whose bars are transient, the style draws
    // straight to the widget, and the cache is marked stale for the next still paint.
    if (mouseOn || style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this)) {
      FPictureValid = false;
      QScrollBar::paintEvent(e);
      return;
    }
    const qreal ratio = devicePixelRatioF();
    // The cache is also rebuilt when the bar's size or the pixel ratio changed, e.g. after a move
    // to a screen with ratio 2.
    if (!FPictureValid || FPicture.size() != size() * ratio || FPicture.devicePixelRatio() != ratio) {
      // What the bar paints with no part of it under the mouse or pressed.
      FPicture = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
      FPicture.setDevicePixelRatio(ratio);
      QStyleOptionSlider option;
      initStyleOption(&option);
      option.subControls = QStyle::SC_All;
      option.activeSubControls = QStyle::SC_None;
      // In bands of fewer device lines than the raster engine hands to Qt's GUI thread pool
      // (96), each drawn on a picture of its own that ends where the band ends: a tall bar
      // drawn at once would wake the pool's threads for each of its blended lines.
      QPainter picture(&FPicture);
      // Source mode copies each band's pixels as they are, with no blending against what was
      // there.
      picture.setCompositionMode(QPainter::CompositionMode_Source);
      const int bandHeight = BandHeight(ratio);
      for (int top = 0; top < height(); top += bandHeight) {
        // The last band takes what is left: a 250-pixel bar at ratio 1 gives bands of 95, 95 and
        // 60.
        const int lines = std::min(bandHeight, height() - top);
        QImage band(QSize(width(), lines) * ratio, QImage::Format_ARGB32_Premultiplied);
        band.setDevicePixelRatio(ratio);
        QPainter p(&band);
        // Translating by -top makes the style draw the whole bar in its own coordinates, of which
        // the band keeps only the rows from top on.
        p.translate(0, -top);
        p.fillRect(rect(), palette().brush(backgroundRole()));
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &p, this);
        p.end();
        picture.drawImage(0, top, band);
      }
      FPictureValid = true;
    }
    QPainter p(this);
    p.drawImage(0, 0, FPicture);
  }

 private:
  static constexpr int kPoolLines = 96;
  // The tallest band below the pool's threshold that ends on a whole device line, so the
  // bands join without a seam; where the ratio gives none, the bar is one band.
  int BandHeight(qreal ratio) const {
    // Starts from the most logical lines that stay under 96 device lines and steps down to one
    // whose device height is whole: ratio 1.25 gives 76 (95 device lines), and ratio 1.5 gives 62
    // (93), since 63 would need 94.5.
    for (int lines = static_cast<int>((kPoolLines - 1) / ratio); lines > 0; --lines)
      if (std::abs(lines * ratio - std::round(lines * ratio)) < 1e-6) return lines;
    return std::max(1, height());
  }
  QImage FPicture;
  bool FPictureValid = false;
};

}  // namespace

TdfsEnhListView::TdfsEnhListView(QWidget* parent) : QTreeWidget(parent) {
  setHeader(new TListHeader(Qt::Horizontal, this));
  setHorizontalScrollBar(new TListScrollBar(Qt::Horizontal));
  setVerticalScrollBar(new TListScrollBar(Qt::Vertical));
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSortingEnabled(false);  // rows added after a sort stay where they are added
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(false);
  setDragDropMode(QAbstractItemView::DragDrop);

  header()->setSectionsClickable(true);
  header()->setSectionsMovable(false);
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(QHeaderView::Interactive);
  header()->setSortIndicatorShown(false);
  // Widths set through SetColumnWidth raise FSizingColumn, so only a resize by the user marks a
  // column, and FitColumnsTo stops widening it.
  connect(header(), &QHeaderView::sectionResized, this, [this](int column, int, int) {
    if (!FSizingColumn && column >= 0 && column < static_cast<int>(FUserSized.size()))
      FUserSized[column] = true;
  });
  // ColumnClick runs the sort callback, which may throw; Guarded reports the exception instead of
  // letting it reach Qt's loop.
  connect(header(), &QHeaderView::sectionClicked, this,
          [this](int column) { Guarded([&] { ColumnClick(column); }); });

  // The selection stays visible while the list has no focus.
  QPalette p = palette();
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
    p.setColor(QPalette::Inactive, role, p.color(QPalette::Active, role));
  }
  setPalette(p);
}

TdfsEnhListView::~TdfsEnhListView() {
  OnDeletion = nullptr;
  // The view deletes each row's TFileItem here; the rows themselves go with the tree widget after
  // this body.
  for (int i = 0; i < topLevelItemCount(); ++i) {
    delete AsRow(topLevelItem(i))->Data;
    AsRow(topLevelItem(i))->Data = nullptr;
  }
}

// ---- Columns ----

void TdfsEnhListView::SetColumns(const std::vector<Column>& columns) {
  // New columns drop every user-sized mark, so FitTexts columns fit to their texts again.
  FColumns = columns;
  FUserSized.assign(columns.size(), false);
  setColumnCount(static_cast<int>(columns.size()));
  QStringList labels;
  for (const Column& c : columns) labels << QString::fromStdString(c.Caption);
  setHeaderLabels(labels);
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
    // Set through SetColumnWidth, so these widths do not count as the user's.
    SetColumnWidth(i, columns[i].Width);
    headerItem()->setTextAlignment(i, columns[i].Alignment | Qt::AlignVCenter);
  }
  UpdateSortIndicator();
}

// ---- Rows ----

int TdfsEnhListView::Count() const { return topLevelItemCount(); }

QTreeWidgetItem* TdfsEnhListView::Row(int row) const { return topLevelItem(row); }

std::string TdfsEnhListView::Caption(int row) const {
  QTreeWidgetItem* item = topLevelItem(row);
  return item ? AsRow(item)->Text(0) : std::string();
}

std::string TdfsEnhListView::SubItem(int row, int i) const {
  QTreeWidgetItem* item = topLevelItem(row);
  // Sub-item i is stored at position i + 1, after the caption; a negative i or a missing row gives
  // an empty string.
  return item && i >= 0 ? AsRow(item)->Text(static_cast<size_t>(i) + 1) : std::string();
}

TFileItem* TdfsEnhListView::Data(int row) const {
  QTreeWidgetItem* item = topLevelItem(row);
  return item ? AsRow(item)->Data : nullptr;
}

QIcon TdfsEnhListView::Icon(int row) const {
  QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->icon(0) : QIcon();
}

bool TdfsEnhListView::IsSelected(int row) const {
  QTreeWidgetItem* item = topLevelItem(row);
  return item && item->isSelected();
}

void TdfsEnhListView::SetSelected(int row, bool selected) {
  if (QTreeWidgetItem* item = topLevelItem(row)) item->setSelected(selected);
}

int TdfsEnhListView::SelCount() const { return static_cast<int>(selectedItems().size()); }

// Takes the lowest row among the selected items, whatever their order in selectedItems; gives -1
// when none is selected.
int TdfsEnhListView::FirstSelected() const {
  int first = -1;
  for (QTreeWidgetItem* item : selectedItems()) {
    const int row = IndexOfItem(item);
    if (row >= 0 && (first < 0 || row < first)) first = row;
  }
  return first;
}

int TdfsEnhListView::AddRow(const std::string& caption, const std::vector<std::string>& subItems,
                            const QIcon& icon, TFileItem* data) {
  return InsertRow(Count(), caption, subItems, icon, data);
}

int TdfsEnhListView::InsertRow(int index, const std::string& caption,
                               const std::vector<std::string>& subItems, const QIcon& icon, TFileItem* data) {
  auto* item = new TListRow;
  item->Data = data;
  item->Texts.push_back(caption);
  // Texts keeps the raw strings for Caption, SubItem and the key index, while each cell shows the
  // DisplayName of its text.
  item->Texts.insert(item->Texts.end(), subItems.begin(), subItems.end());
  item->setIcon(0, icon);
  for (size_t i = 0; i < item->Texts.size(); ++i)
    item->setText(static_cast<int>(i), DisplayName(item->Texts[i]));
  for (size_t i = 0; i < FColumns.size(); ++i) {
    // Right-aligned columns align their cells right as well, centred vertically.
    if (FColumns[i].Alignment & Qt::AlignRight) {
      item->setTextAlignment(static_cast<int>(i), Qt::AlignRight | Qt::AlignVCenter);
    }
  }
  // The index is clamped: -5 gives 0, and 9 in a list of 3 rows gives 3, an append. The clamped
  // index is returned.
  index = std::clamp(index, 0, Count());
  // FGeneration goes up with every insertion, copy, deletion, clear and callback sort of the rows.
  ++FGeneration;
  insertTopLevelItem(index, item);
  IndexAdd(item);
  FitColumnsTo(item);
  return index;
}

void TdfsEnhListView::SetColumnWidth(int column, int width) {
  // The flag holds only for this call, so the resize signal it raises counts as the program's own.
  FSizingColumn = true;
  setColumnWidth(column, width);
  FSizingColumn = false;
}

void TdfsEnhListView::FitColumnsTo(QTreeWidgetItem* item) {
  QStyleOptionViewItem option;
  bool initialised = false;
  for (size_t i = 0; i < FColumns.size(); ++i) {
    const int column = static_cast<int>(i);
    // Columns without FitTexts and those the user has sized are left alone; the option is filled
    // once, and only when some column needs it.
    if (!FColumns[i].FitTexts || FUserSized[i]) continue;
    if (!initialised) {
      initViewItemOption(&option);
      initialised = true;
    }
    const QModelIndex cell = indexFromItem(item, column);
    const int needed = itemDelegateForIndex(cell)->sizeHint(option, cell).width();
    // Columns only grow: a row needing 80 pixels leaves a 120-pixel column at 120.
    if (needed > columnWidth(column)) SetColumnWidth(column, needed);
  }
}

int TdfsEnhListView::InsertCopy(int index, int sourceRow) {
  QTreeWidgetItem* source = topLevelItem(sourceRow);
  if (!source) return -1;
  // TListRow's clone keeps Data and the raw texts, so the copy is indexed under the same key as
  // its source.
  QTreeWidgetItem* copy = source->clone();
  index = std::clamp(index, 0, Count());
  ++FGeneration;
  insertTopLevelItem(index, copy);
  IndexAdd(copy);
  return index;
}

TFileItem* TdfsEnhListView::ItemData(const QTreeWidgetItem* item) {
  return item ? AsRow(item)->Data : nullptr;
}

void TdfsEnhListView::DeleteRow(int row) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (!item) return;
  // OnDeletion sees the row while it is still in the list.
  if (OnDeletion) OnDeletion(item);
  ++FGeneration;
  IndexRemove(item);
  // drawRow compares rows against FDropTarget, so the pointer must not outlive the row.
  if (FDropTarget == item) FDropTarget = nullptr;
  delete item;
}

void TdfsEnhListView::Clear() {
  // OnDeletion runs for every row, last to first, before any row is removed.
  for (int i = Count() - 1; i >= 0; --i) {
    if (OnDeletion) OnDeletion(topLevelItem(i));
  }
  ++FGeneration;
  FIndex.clear();
  FDropTarget = nullptr;
  clear();
}

std::string TdfsEnhListView::Key(const QTreeWidgetItem* item) {
  // The key is the first sub-item, a NUL, then the caption; the NUL keeps ("ab", "c") apart from
  // ("a", "bc") as long as the texts hold none.
  return AsRow(item)->Text(1) + '\0' + AsRow(item)->Text(0);
}

void TdfsEnhListView::IndexAdd(QTreeWidgetItem* item) { FIndex.emplace(Key(item), item); }

void TdfsEnhListView::IndexRemove(QTreeWidgetItem* item) {
  auto range = FIndex.equal_range(Key(item));
  for (auto it = range.first; it != range.second; ++it) {
    // Only the entry for this item is erased, so duplicates under the same key stay indexed.
    if (it->second == item) {
      FIndex.erase(it);
      return;
    }
  }
}

int TdfsEnhListView::FindRow(const std::string& caption, const std::string& subItem0) const {
  auto range = FIndex.equal_range(subItem0 + '\0' + caption);
  int best = -1;
  // Among duplicates the lowest row wins; a key that is absent gives -1.
  for (auto it = range.first; it != range.second; ++it) {
    int row = IndexOfItem(it->second);
    if (row >= 0 && (best < 0 || row < best)) best = row;
  }
  return best;
}

bool TdfsEnhListView::HasRow(const std::string& caption, const std::string& subItem0) const {
  return FIndex.count(subItem0 + '\0' + caption) > 0;
}

int TdfsEnhListView::IndexOfItem(const QTreeWidgetItem* item) const {
  // The model remembers each row's last place, so this is no walk through the list.
  if (!item || item->treeWidget() != this || item->parent()) return -1;
  return indexFromItem(item).row();
}

void TdfsEnhListView::BeginUpdate() {
  // Calls nest: only the first BeginUpdate stops painting, and only the matching last EndUpdate
  // resumes it; an EndUpdate without a BeginUpdate is ignored.
  if (FUpdateCount++ == 0) setUpdatesEnabled(false);
}

void TdfsEnhListView::EndUpdate() {
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount == 0) setUpdatesEnabled(true);
}

void TdfsEnhListView::SetRowSelect(bool on) {
  setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void TdfsEnhListView::SetColor(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::Base, color);
  setPalette(p);
}

QIcon TdfsEnhListView::IconForFileName(const std::string& fileName) {
  // Icons are cached by extension, dot included: "a.tar.gz" uses ".gz". In "dir.d/file" the dot
  // comes before the last slash, so the key is empty, and that key is shared by every name without
  // an extension.
  static QHash<QString, QIcon> cache;
  const QString name = DisplayName(fileName);
  const qsizetype slash = name.lastIndexOf(u'/');
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString ext = dot > slash ? name.mid(dot) : QString();
  auto it = cache.constFind(ext);
  if (it != cache.constEnd()) return *it;

  static const QMimeDatabase db;
  // By name only: matching the contents would read every file.
  const QList<QMimeType> types = db.mimeTypesForFileName(name.mid(slash + 1));
  QIcon icon;
  if (!types.isEmpty()) {
    icon = QIcon::fromTheme(types.first().iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(types.first().genericIconName());
  }
  // Without an icon theme (common outside a full desktop) the program's own icon stands for the
  // files it takes, rather than a blank page.
  if (icon.isNull()) icon = QApplication::windowIcon();
  if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  cache.insert(ext, icon);
  return icon;
}

// ---- Sorting ----

void TdfsEnhListView::ColumnClick(int column) {
  // A second click on the same column reverses the order; a click on another column starts it
  // ascending.
  if (column == FLastColumnClicked) {
    FAscending = !FAscending;
  } else {
    FLastColumnClicked = column;
    FAscending = true;
  }
  Resort();
}

void TdfsEnhListView::Resort() {
  const int column = FLastColumnClicked;
  const bool ascending = FAscending;
  // Without OnSortItems the rows keep their order, and only the header arrow and OnSortFinished
  // follow the click.
  if (OnSortItems) {
    ++FGeneration;
    QTreeWidgetItem* current = currentItem();
    const QList<QTreeWidgetItem*> selected = selectedItems();
    // All rows are taken out and put back in sorted order, so the items, their Data and the key
    // index stay as they are.
    QList<QTreeWidgetItem*> rows = invisibleRootItem()->takeChildren();
    std::vector<QTreeWidgetItem*> sorted(rows.begin(), rows.end());
    try {
      // The sort is stable, and descending tests r > 0 instead of reversing, so rows the callback
      // calls equal keep their previous order in either direction.
      std::stable_sort(sorted.begin(), sorted.end(), [&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        int r = OnSortItems(a, b, column);
        return ascending ? r < 0 : r > 0;
      });
    } catch (...) {
      // If the callback throws, the rows go back in their old order before the exception travels
      // on.
      addTopLevelItems(rows);
      throw;
    }
    addTopLevelItems(QList<QTreeWidgetItem*>(sorted.begin(), sorted.end()));

    // Back the selection comes, in as few ranges as possible.
    QItemSelection selection;
    if (!selected.isEmpty()) {
      QSet<const QTreeWidgetItem*> isSelected(selected.begin(), selected.end());
      int start = -1;
      const int n = static_cast<int>(sorted.size());
      // Runs of selected rows become single ranges, and i reaches n so that a run ending at the
      // last row is closed too. For example, selected positions 2, 3, 4 and 7 of 8 give the ranges
      // 2 to 4 and 7 to 7.
      for (int i = 0; i <= n; ++i) {
        bool sel = i < n && isSelected.contains(sorted[static_cast<size_t>(i)]);
        if (sel && start < 0) start = i;
        if (!sel && start >= 0) {
          selection.select(model()->index(start, 0), model()->index(i - 1, columnCount() - 1));
          start = -1;
        }
      }
    }
    if (current) {
      // NoUpdate restores the current row without touching the selection, which the next call
      // replaces as a whole.
      selectionModel()->setCurrentIndex(indexFromItem(current), QItemSelectionModel::NoUpdate);
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  }
  UpdateSortIndicator();
  if (OnSortFinished) OnSortFinished(column, ascending);
}

void TdfsEnhListView::ShowSortArrows(bool show) {
  FShowSortArrows = show;
  UpdateSortIndicator();
}

void TdfsEnhListView::UpdateSortIndicator() {
  // The indicator follows the column and order even while the arrows are hidden, so showing them
  // later shows the current sort.
  header()->setSortIndicator(FLastColumnClicked, FAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
  header()->setSortIndicatorShown(FShowSortArrows);
}

// ---- Dragging ----

int TdfsEnhListView::DropTarget() const { return FDropTarget ? IndexOfItem(FDropTarget) : -1; }

int TdfsEnhListView::GetItemAt(const QPoint& viewportPos) const {
  QTreeWidgetItem* item = itemAt(viewportPos);
  return item ? IndexOfItem(item) : -1;
}

void TdfsEnhListView::SetDropTarget(QTreeWidgetItem* item) {
  // Repaints only when the target changes, so repeated moves over the same row cost no painting.
  if (FDropTarget == item) return;
  FDropTarget = item;
  viewport()->update();
}

void TdfsEnhListView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  QTreeWidget::drawRow(painter, option, index);
  if (FDropTarget && itemFromIndex(index) == FDropTarget) {
    QColor mark = option.palette.color(QPalette::Highlight);
    // The highlight colour at alpha 96 of 255 tints the target row over its normal painting.
    mark.setAlpha(96);
    painter->fillRect(option.rect, mark);
  }
}

bool TdfsEnhListView::DragMoveTo(QObject* source, const QPoint& viewportPos) {
  // Over empty space the last target stays marked; only OnDragOver decides whether the drop is
  // accepted, starting from false.
  if (QTreeWidgetItem* item = itemAt(viewportPos)) SetDropTarget(item);
  bool accept = false;
  if (OnDragOver) OnDragOver(source, viewportPos, accept);
  return accept;
}

void TdfsEnhListView::DragLeft() { SetDropTarget(nullptr); }

void TdfsEnhListView::DropAt(QObject* source, const QPoint& viewportPos) {
  try {
    if (OnDragDrop) OnDragDrop(source, viewportPos);
  } catch (...) {
    // The mark is cleared whether the drop handler returns or throws.
    SetDropTarget(nullptr);
    throw;
  }
  SetDropTarget(nullptr);
}

void TdfsEnhListView::mousePressEvent(QMouseEvent* e) {
  QTreeWidget::mousePressEvent(e);
  QTreeWidgetItem* item = itemAt(e->position().toPoint());
  // Read after the base class has handled the press, so the row's selected state already includes
  // it; a press with Shift or Ctrl is never a drag candidate.
  FDragCandidate = e->button() == Qt::LeftButton && item && item->isSelected() &&
                   !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
  FPressPos = e->position().toPoint();
}

void TdfsEnhListView::mouseMoveEvent(QMouseEvent* e) {
  if (FDragCandidate && (e->buttons() & Qt::LeftButton)) {
    const QPoint d = e->position().toPoint() - FPressPos;
    // A move of more than DragThreshold pixels on either axis from the press starts the drag.
    if (std::abs(d.x()) > DragThreshold || std::abs(d.y()) > DragThreshold) {
      FDragCandidate = false;
      // The drag's exec runs a nested loop in which the view can be destroyed; the guard keeps
      // setState from running on a deleted view.
      QPointer<TdfsEnhListView> guard(this);
      startDrag(Qt::MoveAction);
      if (guard) setState(NoState);
    }
    return;
  }
  QTreeWidget::mouseMoveEvent(e);
}

void TdfsEnhListView::mouseReleaseEvent(QMouseEvent* e) {
  FDragCandidate = false;
  QTreeWidget::mouseReleaseEvent(e);
  // OnClick follows every left release, after the base class has updated the selection.
  if (e->button() == Qt::LeftButton && OnClick) Guarded([this] { OnClick(); });
}

void TdfsEnhListView::contextMenuEvent(QContextMenuEvent* e) {
  if (PopupMenu) {
    PopupMenu->popup(e->globalPos());
    e->accept();
  } else {
    QTreeWidget::contextMenuEvent(e);
  }
}

void TdfsEnhListView::startDrag(Qt::DropActions) {
  // The drag is parented to the view and carries only the row MIME type with no payload; drops
  // recognise their own drag by the source being this view.
  auto* drag = new QDrag(this);
  auto* mime = new QMimeData;
  mime->setData(kListRowMimeType, QByteArray());
  drag->setMimeData(mime);
  drag->exec(Qt::MoveAction);
}

// Drags from elsewhere (files from the desktop) go to OnForeignDrop.
void TdfsEnhListView::dragEnterEvent(QDragEnterEvent* e) { dragMoveEvent(e); }

void TdfsEnhListView::dragMoveEvent(QDragMoveEvent* e) {
  if (e->source() == this) {
    bool accept = false;
    // DragMoveTo runs its callback through Guarded; if the callback throws, accept stays false.
    Guarded([&] { accept = DragMoveTo(e->source(), e->position().toPoint()); });
    if (accept) {
      e->setDropAction(Qt::MoveAction);
      e->accept();
      return;
    }
  } else if (OnAcceptForeignDrop && OnAcceptForeignDrop(e->mimeData())) {
    e->acceptProposedAction();
    return;
  }
  e->ignore();
}

void TdfsEnhListView::dragLeaveEvent(QDragLeaveEvent* e) {
  DragLeft();
  e->accept();
}

void TdfsEnhListView::dropEvent(QDropEvent* e) {
  if (e->source() == this) {
    // The move is accepted before the handler runs, so Qt counts the drop as done even when the
    // handler throws.
    e->setDropAction(Qt::MoveAction);
    e->accept();
    Guarded([&] { DropAt(e->source(), e->position().toPoint()); });
  } else if (OnForeignDrop) {
    e->acceptProposedAction();
    Guarded([&] { OnForeignDrop(e->mimeData()); });
  } else {
    e->ignore();
  }
}
