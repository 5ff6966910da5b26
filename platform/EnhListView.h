// The sortable report list of the main window: a QTreeWidget shown as a flat table with the
// dfs list view's behaviour: a sort toggle per header click with events around it, sort arrows
// on demand, drag reordering inside the list with a drop-target row, a counted update bracket,
// and a deletion event for every row that goes.
//
// Rows change only through AddRow/InsertRow/DeleteRow/Clear, which keep an index from
// (first sub-item + caption) to the row, so FindRow answers without walking the list.
#pragma once

#include <QIcon>
#include <QPoint>
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class QMenu;
class QMimeData;
class TFileItem;

class TdfsEnhListView : public QTreeWidget {
  Q_OBJECT

 public:
  explicit TdfsEnhListView(QWidget* parent = nullptr);
  // The rows that are left go without deletion events; their TFileItem records are freed.
  ~TdfsEnhListView() override;

  // ---- Columns ----
  // One column per caption, with its width and alignment (Qt::AlignLeft / Qt::AlignRight).
  struct Column {
    std::string Caption;
    int Width;
    Qt::Alignment Alignment;
    // The column widens beyond Width where a cell's text would not fit whole, until the user
    // sizes the column: then its texts are elided.
    bool FitTexts = false;
  };
  void SetColumns(const std::vector<Column>& columns);

  // ---- Rows ----
  int Count() const;
  std::string Caption(int row) const;
  std::string SubItem(int row, int i) const;  // i = 0 is the second column
  TFileItem* Data(int row) const;
  QIcon Icon(int row) const;
  bool IsSelected(int row) const;
  void SetSelected(int row, bool selected);
  int SelCount() const;
  int FirstSelected() const;  // -1 when none

  // Appends or inserts a row (index clamped to 0..Count()); returns its index.
  int AddRow(const std::string& caption, const std::vector<std::string>& subItems, const QIcon& icon,
             TFileItem* data);
  int InsertRow(int index, const std::string& caption, const std::vector<std::string>& subItems,
                const QIcon& icon, TFileItem* data);
  // Inserts a copy of row `sourceRow` at `index`: texts, icon, item data and the same data
  // pointer (the copy takes it over). Returns the copy's index.
  int InsertCopy(int index, int sourceRow);
  // Deletes a row after its deletion event; the row's data is not freed.
  void DeleteRow(int row);
  // Deletes every row, each with its deletion event; data is not freed.
  void Clear();
  // The first row, from the top, whose caption and first sub-item equal the given texts
  // byte for byte; -1 when none.
  int FindRow(const std::string& caption, const std::string& subItem0) const;
  // Whether such a row exists (FindRow(...) >= 0, without working out where).
  bool HasRow(const std::string& caption, const std::string& subItem0) const;
  int IndexOfItem(const QTreeWidgetItem* item) const;
  // Counts every change of the rows or their order (adding, inserting, deleting, clearing,
  // sorting): equal counts mean the same rows in the same order.
  uint64_t Generation() const { return FGeneration; }
  static TFileItem* ItemData(const QTreeWidgetItem* item);
  QTreeWidgetItem* Row(int row) const;

  // The update bracket: nested calls count, the list redraws when the outermost ends.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  // Full-row selection (on by default).
  void SetRowSelect(bool on);

  // Colour of the list's background.
  void SetColor(const QColor& color);

  // The icon of a file by its name alone: the mime type its name suggests, looked up once per
  // extension; without an icon theme, the application's icon. The file itself is never opened.
  static QIcon IconForFileName(const std::string& fileName);

  // ---- Sorting ----
  // The sort toggle: a click on the column sorted last reverses the direction, any other
  // column sorts ascending. At start the first column counts as sorted last, ascending.
  void ColumnClick(int column);
  // Sorts by LastColumnClicked() in the current direction (OnSortItems compares, descending
  // negates it), then OnSortFinished. The selection and the current row are kept.
  void Resort();
  int LastColumnClicked() const { return FLastColumnClicked; }
  bool SortAscending() const { return FAscending; }
  void ShowSortArrows(bool show);
  bool SortArrowsShown() const { return FShowSortArrows; }

  // ---- Dragging rows inside the list ----
  // The row marked as drop target during a drag: the row under the cursor, or the last row
  // the cursor passed over; -1 when none.
  int DropTarget() const;
  int GetItemAt(const QPoint& viewportPos) const;  // -1 when no row is there
  // The drag machinery in steps a test can drive: a move over the list (marks the drop
  // target, asks OnDragOver; returns the acceptance), the cursor leaving the list, and the drop.
  bool DragMoveTo(QObject* source, const QPoint& viewportPos);
  void DragLeft();
  void DropAt(QObject* source, const QPoint& viewportPos);
  static constexpr int DragThreshold = 5;  // pixels the mouse moves before a drag begins

  // ---- Events ----
  std::function<void(QTreeWidgetItem* Item)> OnDeletion;
  // Compares two rows for the column: < 0, 0, > 0 as in ascending order.
  std::function<int(const QTreeWidgetItem* Item1, const QTreeWidgetItem* Item2, int SortColumn)> OnSortItems;
  std::function<void(int SortColumn, bool Ascending)> OnSortFinished;
  std::function<void(QObject* Source, const QPoint& Pos, bool& Accept)> OnDragOver;
  std::function<void(QObject* Source, const QPoint& Pos)> OnDragDrop;
  std::function<void()> OnClick;
  // Drags that do not come from the list itself (files from the desktop): whether to accept
  // them, and the drop. Unset, they are refused.
  std::function<bool(const QMimeData*)> OnAcceptForeignDrop;
  std::function<void(const QMimeData*)> OnForeignDrop;
  QMenu* PopupMenu = nullptr;  // shown on a context-menu request when set

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  static std::string Key(const QTreeWidgetItem* item);
  void IndexAdd(QTreeWidgetItem* item);
  void IndexRemove(QTreeWidgetItem* item);
  void SetDropTarget(QTreeWidgetItem* item);
  void UpdateSortIndicator();
  void FitColumnsTo(QTreeWidgetItem* item);
  void SetColumnWidth(int column, int width);  // a width the program sets, not the user

  std::vector<Column> FColumns;
  std::vector<bool> FUserSized;  // per column: the user has sized it
  bool FSizingColumn = false;
  std::unordered_multimap<std::string, QTreeWidgetItem*> FIndex;
  int FUpdateCount = 0;
  uint64_t FGeneration = 0;
  int FLastColumnClicked = 0;
  bool FAscending = true;
  bool FShowSortArrows = false;
  QTreeWidgetItem* FDropTarget = nullptr;
  bool FDragCandidate = false;
  QPoint FPressPos;
};

// The mime type of a row drag inside the list.
inline constexpr const char* kListRowMimeType = "application/x-enhlistview-row";
