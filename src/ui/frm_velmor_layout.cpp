// The window's components, built as its form describes them: actions, menus, the tool bar
// and the band of the pickers, the list and the status bar.

#include <QAction>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStackedLayout>
#include <QStatusBar>
#include <QTableView>
#include <QTimeEdit>
#include <QToolBar>

#include "ui/frm_velmor.h"
#include "ui/shell_icons.h"
#include "ui/utf8_text.h"
#include "ui/window_texts.h"

namespace velmor::ui {

namespace {

// Builds the window's widgets and wires their signals to the handlers that open, change, sort and
// select. The actions and their pictures must exist first, because the menus and the tool bar take
// the same action objects and so share one enabled state. The menus in turn must exist before the
// context help is installed, which puts its filter on the menus it finds then. Object names given
// here are also the keys by which F1 finds a part's topic, so renaming a part that has one loses
// it. Qt parents own the widgets; the members only point at them.
constexpr int kNameColumnWidth = 220;
constexpr int kSizeColumnWidth = 100;
constexpr int kTimeColumnWidth = 140;
constexpr int kStatusPanel0Width = 200;
constexpr int kDatePickerWidth = 89;
constexpr int kTimePickerWidth = 77;
constexpr int kPickerHeight = 22;

// The owner becomes the action's parent and deletes it. The name is read as Latin-1, the encoding
// in which the help lookup compares it.
QAction* MakeAction(QObject* owner, const char* name, const char* caption, const char* hint, const QIcon& picture) {
  auto* action = new QAction(picture, Text(caption), owner);
  action->setObjectName(QString::fromLatin1(name));
  // Tool buttons show no caption: their text, and so the name a screen reader says, is the hint.
  action->setIconText(Text(hint));
  action->setToolTip(Text(hint));
  action->setStatusTip(Text(hint));
  return action;
}

}  // namespace

void TfrmVelmor::BuildActions() {
  // Filled before the first action, since each picture is taken from it by index, here and again
  // for the help menu.
  ImageList1 = ImageList1Pictures();
  actOpen = MakeAction(this, "actOpen", kOpenCaption, kOpenHint, ImageList1[kOpenPicture]);
  actExit = MakeAction(this, "actExit", kExitCaption, kExitHint, ImageList1[kExitPicture]);
  actSelect = MakeAction(this, "actSelect", kSelectCaption, kSelectHint, ImageList1[kSelectPicture]);
  actChange = MakeAction(this, "actChange", kChangeCaption, kChangeHint, ImageList1[kChangePicture]);
  actArcChange = MakeAction(this, "actArcChange", kArcChangeCaption, kArcChangeHint, ImageList1[kArcChangePicture]);
  connect(actOpen, &QAction::triggered, this, [this] { actOpenExecute(); });
  connect(actExit, &QAction::triggered, this, [this] { actExitExecute(); });
  connect(actSelect, &QAction::triggered, this, [this] { actSelectExecute(); });
  connect(actChange, &QAction::triggered, this, [this] { actChangeExecute(); });
  connect(actArcChange, &QAction::triggered, this, [this] { actArcChangeExecute(); });
  actUndo = new QAction(Text(kUndoCaption), this);
  actUndo->setObjectName(QStringLiteral("actUndo"));
  actUndo->setShortcut(QKeySequence::Undo);
  actUndo->setStatusTip(Text(kUndoHint));
  // Disabled until UpdateUndo finds a kept record for the listed archive, which it looks for only
  // in state 3.
  actUndo->setEnabled(false);
  connect(actUndo, &QAction::triggered, this, [this] { actUndoExecute(); });
  actReload = new QAction(Text(kReloadCaption), this);
  actReload->setObjectName(QStringLiteral("actReload"));
  actReload->setShortcut(QKeySequence::Refresh);
  actReload->setStatusTip(Text(kReloadHint));
  // Starts disabled because there is no archive to read again; the handler also returns when no
  // archive is named or a scan is running.
  actReload->setEnabled(false);
  connect(actReload, &QAction::triggered, this, [this] { actReloadExecute(); });
}

void TfrmVelmor::BuildMenus() {
  mnuFile = menuBar()->addMenu(Text(kFileMenu));
  mnuFile->setObjectName(QStringLiteral("mnuFile"));
  mnuFile->addAction(actOpen);
  mnuFile->addAction(actReload);
  mnuFile->addSeparator()->setObjectName(QStringLiteral("N1"));
  mnuFile->addAction(actExit);

  mnuEdit = menuBar()->addMenu(Text(kEditMenu));
  mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
  mnuEdit->addAction(actUndo);
  mnuEdit->addSeparator();
  mnuEdit->addAction(actSelect);

  mnuRefresh = menuBar()->addMenu(Text(kRefreshMenu));
  mnuRefresh->setObjectName(QStringLiteral("mnuRefresh"));
  mnuRefresh->addAction(actChange);
  mnuRefresh->addAction(actArcChange);

  mnuHelp = menuBar()->addMenu(Text(kHelpMenu));
  mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
  // Its click is connected in BuildHelp, not here. Its enabled state matters beyond the menu: F1
  // does nothing while this item is disabled.
  mnuContents = mnuHelp->addAction(ImageList1[kHelpPicture], Text(kContentsItem));
  mnuContents->setObjectName(QStringLiteral("mnuContents"));
  mnuHelp->addSeparator()->setObjectName(QStringLiteral("N2"));
  mnuAbout = mnuHelp->addAction(ImageList1[kAboutPicture], Text(kAboutItem));
  mnuAbout->setObjectName(QStringLiteral("mnuAbout"));
  connect(mnuAbout, &QAction::triggered, this, &TfrmVelmor::mnuAboutClick);

  // The list's pop-up menu shows the command without its picture: an item of its own that
  // runs actSelect and follows its enabled state.
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  // The caption is copied once: a later change of actSelect's text would not reach this item.
  SelectAll1 = PopupMenu1->addAction(actSelect->text());
  SelectAll1->setObjectName(QStringLiteral("SelectAll1"));
  // Going through trigger() keeps one path for the command, and a disabled actSelect ignores it.
  connect(SelectAll1, &QAction::triggered, actSelect, &QAction::trigger);
  // The changed signal comes with any change of the action, not only of its enabled state; setting
  // the same state again does nothing. Both start enabled, so no first copy is needed.
  connect(actSelect, &QAction::changed, SelectAll1, [this] { SelectAll1->setEnabled(actSelect->isEnabled()); });
}

void TfrmVelmor::BuildBars() {
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setMovable(false);
  ToolBar1->setFloatable(false);
  ToolBar1->setIconSize(QSize(16, 16));
  ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ToolBar1->addAction(actOpen);
  ToolBar1->addAction(actSelect);
  ToolBar1->addAction(actChange);
  ToolBar1->addAction(actArcChange);
  ToolBar1->addSeparator();
  ToolBar1->addAction(actExit);
  addToolBar(Qt::TopToolBarArea, ToolBar1);

  CoolBand2 = new QToolBar(this);
  CoolBand2->setObjectName(QStringLiteral("CoolBand2"));
  CoolBand2->setMovable(false);
  CoolBand2->setFloatable(false);
  auto* bandText = new QLabel(Text(kPickerBandText), CoolBand2);
  bandText->setObjectName(QStringLiteral("CoolBand2Text"));
  CoolBand2->addWidget(bandText);

  // The pickers' parent for F1 too: the help lookup climbs from the focused widget through its
  // parents until a name has a topic.
  Panel1 = new QWidget(CoolBand2);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* pickers = new QHBoxLayout(Panel1);
  pickers->setContentsMargins(0, 1, 0, 0);
  pickers->setSpacing(0);
  DateTimePicker1 = new QDateEdit(Panel1);
  DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
  DateTimePicker1->setCalendarPopup(true);
  // The years an MS-DOS date, as ZIP entries store it, can hold: seven bits counted from 1980, so
  // the last is 1980 + 127 = 2107.
  DateTimePicker1->setDateRange(QDate(1980, 1, 1), QDate(2107, 12, 31));
  DateTimePicker1->setMinimumSize(kDatePickerWidth, kPickerHeight);
  DateTimePicker1->setAccessibleName(Text(kDatePickerName));
  DateTimePicker2 = new QTimeEdit(Panel1);
  DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
  DateTimePicker2->setMinimumSize(kTimePickerWidth, kPickerHeight);
  DateTimePicker2->setAccessibleName(Text(kTimePickerName));
  pickers->addWidget(DateTimePicker1);
  pickers->addWidget(DateTimePicker2);
  CoolBand2->addWidget(Panel1);
  addToolBar(Qt::TopToolBarArea, CoolBand2);
}

void TfrmVelmor::BuildList() {
  model_ = new EntryListModel(this);
  ListView1 = new QTableView(this);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  // Set before the column widths and the selection connection below: without a model the header
  // has no sections to size, and setModel replaces the selection model, which would drop the
  // connection.
  ListView1->setModel(model_);
  ListView1->setShowGrid(true);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Only one row is selected at a time, to load its time into the pickers. Choosing several
  // entries is done with ticks, which the model keeps apart from the selection.
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setWordWrap(false);
  ListView1->setIconSize(QSize(16, 16));
  ListView1->verticalHeader()->hide();
  // Rows of one height: a hundred thousand rows scroll without measuring each.
  ListView1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Taken from the font once, when the list is built: a font 15 pixels high gives rows of 21,
  // enough for the 16-pixel pictures.
  ListView1->verticalHeader()->setDefaultSectionSize(ListView1->fontMetrics().height() + 6);
  ListView1->horizontalHeader()->setSectionsClickable(true);
  ListView1->horizontalHeader()->setHighlightSections(false);
  ListView1->horizontalHeader()->setStretchLastSection(false);
  ListView1->setColumnWidth(EntryListModel::kNameColumn, kNameColumnWidth);
  ListView1->setColumnWidth(EntryListModel::kSizeColumn, kSizeColumnWidth);
  ListView1->setColumnWidth(EntryListModel::kTimeColumn, kTimeColumnWidth);
  // Without this policy the list would not emit the signal that opens PopupMenu1.
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
  // The position comes in the viewport's coordinates, as for any scroll area; mapping it from the
  // list itself would miss the header's height.
  connect(ListView1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(ListView1->viewport()->mapToGlobal(at)); });
  // Each click flips the one sort direction, whichever column it hits: the first click sorts
  // ascending, the next descending.
  connect(ListView1->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { ListView1ColumnClick(column); });
  // Every row whose selection changes, the unselected one first, as the list reports them.
  connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection& deselected) {
            // The order decides what the pickers show. Moving from row 3 to row 5 loads row 3's
            // time, then row 5's, so the newly selected row wins.
            for (const QItemSelection* change : {&deselected, &selected}) {
              for (const QItemSelectionRange& range : *change) {
                for (int row = range.top(); row <= range.bottom(); ++row) ListView1SelectItem(row);
              }
            }
          });
  setCentralWidget(ListView1);
}

void TfrmVelmor::BuildStatusBar() {
  StatusBar1 = statusBar();
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(true);
  // Panel 0 holds the status text and, on top of it while a scan runs, the progress bar.
  auto* panel0 = new QWidget(StatusBar1);
  // A fixed width keeps the second panel in place whatever the status text's length.
  panel0->setFixedWidth(kStatusPanel0Width);
  auto* stack = new QStackedLayout(panel0);
  stack->setStackingMode(QStackedLayout::StackAll);
  stack->setContentsMargins(0, 0, 0, 0);
  StatusPanel0 = new QLabel(panel0);
  StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
  FProgressBar = new QProgressBar(panel0);
  FProgressBar->setObjectName(QStringLiteral("FProgressBar"));
  // ZipProgress clamps to these bounds, so 120 shows as 100; a negative percent hides the bar,
  // uncovering the text.
  FProgressBar->setRange(0, 100);
  FProgressBar->setTextVisible(false);
  stack->addWidget(StatusPanel0);
  stack->addWidget(FProgressBar);
  // The first widget added is the current one, so without this call the label would lie over the
  // bar.
  stack->setCurrentWidget(FProgressBar);
  StatusPanel1 = new QLabel(StatusBar1);
  StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
  // Added as normal, not permanent, widgets: Qt hides both panels while a temporary message shows,
  // such as the status tip of an action under the mouse.
  StatusBar1->addWidget(panel0);
  // The stretch gives this panel the remaining width, for the notice that the archive changed or
  // is gone.
  StatusBar1->addWidget(StatusPanel1, 1);
}

}  // namespace velmor::ui
