/*
 * Builds the Qt main window from the layout table and joins it to behaviour_, which decides what
 * the window does. Clicks, drops and close requests go to behaviour_, and the view and dialog
 * methods it is given here write to the widgets or pass the request on to dialogs_. Controls are
 * created first, then chained by tab order through their object names, and only then is the
 * behaviour started. Text is UTF-8 on the behaviour's side and QString on Qt's, converted at this
 * border.
 */
#include "window/qt/MainForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <vector>

#include "core/steps/OffsetText.h"
#include "window/form/FormLayout.h"
#include "window/qt/ButtonEdit.h"
#include "window/qt/QtFormSettings.h"
#include "window/qt/QtPaths.h"
#include "window/qt/SpinEdit.h"

namespace larkspan::ui {

namespace {

QString FromUtf8(std::string_view text) {
  // The length is passed because a string_view need not end in a zero byte.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString FromUtf8(core::Utf8View text) {
  return FromUtf8(text.bytes());
}

// The layout's face where the system has it. Otherwise a face with the Chinese texts that
// exists, so that the system's substitute is never a script or calligraphic face.
QString FamilyOf(std::string_view family) {
  const QString wanted = FromUtf8(family);
  if (QFontDatabase::hasFamily(wanted)) return wanted;
  for (std::string_view fallback : form::kCjkFontFamilies) {
    QString candidate = FromUtf8(fallback);
    if (QFontDatabase::hasFamily(candidate)) return candidate;
  }
  // Reached only when the system has neither the wanted face nor one of the Chinese faces in the
  // list.
  return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QFont FontOf(const form::FontChoice& row) {
  QFont font(FamilyOf(row.family));
  font.setStyleHint(QFont::SansSerif);
  // Pixels rather than points: the controls have fixed pixel places, and a point size would grow
  // with the screen's resolution and overrun them.
  font.setPixelSize(row.pixelHeight);
  return font;
}

// Names the control and gives it the place, font and colour of its row of the layout table.
template <typename Control>
Control* Place(Control* control, std::string_view name) {
  const form::ControlRow& row = form::ControlNamed(name);
  // SetTabOrder looks controls up by this object name, so a control with a tab order must be
  // created through here or it is not found.
  control->setObjectName(FromUtf8(row.name));
  control->setGeometry(row.place.left, row.place.top, row.place.width, row.place.height);
  control->setFont(FontOf(row.font));
  if (row.red) control->setStyleSheet(QStringLiteral("color: red;"));
  return control;
}

QString TextOf(std::string_view name) {
  return FromUtf8(form::ControlNamed(name).text);
}

}  // namespace

// A null dialogs or settings is replaced by the system's own implementation. Members are
// initialised in the order of their declaration, so settings_ must be declared before behaviour_,
// whose initialiser reads the pointer out of it. The window passes itself twice, once as the view
// and once as the dialogs.
TMainForm::TMainForm(std::unique_ptr<WindowDialogs> dialogs,
                     std::unique_ptr<form::FormSettings> settings, QWidget* parent)
    // A tool window of fixed size with a close button only, as the layout has it.
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<SystemDialogs>()),
      settings_(settings ? std::move(settings) : std::make_unique<QtFormSettings>()),
      behaviour_(*this, *this, core::NativeFileCalls(), settings_.get()) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(FromUtf8(form::kCaption));
  setFixedSize(form::kClientWidth, form::kClientHeight);
  setFont(FontOf(form::kWindowFont));
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  CreateControls();
  SetTabOrder();
  KeepCheckedRadioButtonInTabOrder();
  // The window takes every drop itself, so that a field never gets a dragged path as typed
  // text and the form decides what a drop fills in.
  for (QWidget* child : findChildren<QWidget*>()) child->setAcceptDrops(false);
  setAcceptDrops(true);
  // Comes last because the view methods use the control pointers without a check, and those are
  // set only once CreateControls has run.
  behaviour_.FormCreate();
}

// The shared state is released with the window; its records are owned by value.
TMainForm::~TMainForm() = default;

void TMainForm::CreateControls() {
  for (std::string_view label :
       {"RzLabel4", "RzLabel2", "RzLabel1", "RzLabel6", "RzLabel3", "RzLabel5"}) {
    auto* placed = Place(new QLabel(TextOf(label), this), label);
    // Of these six labels only this one is kept in a member, since SetListHeading rewrites it; the
    // others keep the table's text.
    if (label == "RzLabel3") RzLabel3 = placed;
  }
  RzLabelSummary = Place(new QLabel(this), "RzLabelSummary");
  // Each path field starts with the default text of its table row. For the two plug-in files that
  // text is also the name by which PlaceDropped recognises a dropped file.
  auto makeEdit = [this](std::string_view name) {
    auto* edit = Place(new TRzButtonEdit(this), name);
    edit->setText(TextOf(name));
    return edit;
  };
  EditEnvirDir = makeEdit("EditEnvirDir");
  EditDropItemEffectList = makeEdit("EditDropItemEffectList");
  EditDropEffectList = makeEdit("EditDropEffectList");

  RzRadioButtonDropPlugin =
      Place(new QRadioButton(TextOf("RzRadioButtonDropPlugin"), this), "RzRadioButtonDropPlugin");
  // Radio buttons with the same parent exclude one another in Qt, so one of the two is checked
  // from here on, and checking either unchecks the other.
  RzRadioButtonDropPlugin->setChecked(true);
  RzRadioButtonDropESPlugin = Place(new QRadioButton(TextOf("RzRadioButtonDropESPlugin"), this),
                                    "RzRadioButtonDropESPlugin");

  SpinEdit1 = Place(new TSpinEdit(this), "SpinEdit1");
  // The range goes before the value, since a spin box clamps a value to whatever range it has at
  // that moment.
  SpinEdit1->setRange(core::kMinIdOffset, core::kMaxIdOffset);
  SpinEdit1->setValue(core::kDefaultIdOffset);

  RzButtonStart = Place(new QPushButton(TextOf("RzButtonStart"), this), "RzButtonStart");
  RzButtonStart->setAutoDefault(true);  // Enter presses it when it has the focus
  connect(RzButtonStart, &QPushButton::clicked, this, &TMainForm::RzButtonStartClick);

  ProgressBar1 = Place(new QProgressBar(this), "ProgressBar1");
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  // A progress bar shows no focus, so it takes none.
  ProgressBar1->setFocusPolicy(Qt::NoFocus);

  ListBoxTransform = Place(new QListWidget(this), "ListBoxTransform");
  ListBoxTransform->setUniformItemSizes(true);
  ListBoxTransform->setTextElideMode(Qt::ElideMiddle);
  // A double-click anywhere on the list opens the selected entry, on an empty part of it too,
  // and so does Enter.
  ListBoxTransform->viewport()->installEventFilter(this);
  // Qt delivers mouse events to the list's viewport but key events to the list itself, so the
  // filter has to sit on both.
  ListBoxTransform->installEventFilter(this);

  StatusBar1 = Place(new QStatusBar(this), "StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  StatusPanel0 = new QLabel(StatusBar1);
  StatusPanel0->setFixedWidth(form::kStatusPanelWidths[0]);
  StatusPanel1 = new QLabel(StatusBar1);
  StatusPanel1->setFixedWidth(form::kStatusPanelWidths[1]);
  StatusPanel2 = new QLabel(StatusBar1);
  StatusBar1->addWidget(StatusPanel0);
  StatusBar1->addWidget(StatusPanel1);
  // The stretch of 1 gives this panel the width that the two fixed panels and the button leave
  // over.
  StatusBar1->addWidget(StatusPanel2, 1);
  RzButtonAbout = new QToolButton(StatusBar1);
  RzButtonAbout->setObjectName(QStringLiteral("RzButtonAbout"));
  RzButtonAbout->setText(FromUtf8(form::FormBehaviour::AboutEntry()));
  RzButtonAbout->setAutoRaise(true);
  RzButtonAbout->setFocusPolicy(Qt::NoFocus);
  // A permanent widget stays at the right end of the bar, after the panels.
  StatusBar1->addPermanentWidget(RzButtonAbout);
  connect(RzButtonAbout, &QToolButton::clicked, this, [this] { behaviour_.AboutClick(); });
  // Must run before the loop below, which reaches only the labels that exist by then; the panel's
  // labels show folder names too.
  CreatePanelControls();
  // Names from the tree and chosen folders may read as markup: every label shows plain text.
  for (QLabel* label : findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);

  connect(EditDropEffectList, &TRzButtonEdit::buttonClicked, this,
          &TMainForm::EditDropEffectListButtonClick);
  connect(EditDropItemEffectList, &TRzButtonEdit::buttonClicked, this,
          &TMainForm::EditDropItemEffectListButtonClick);
  connect(EditEnvirDir, &TRzButtonEdit::buttonClicked, this, &TMainForm::EditEnvirDirButtonClick);
}

void TMainForm::CreatePanelControls() {
  CheckBoxBackup = Place(new QCheckBox(TextOf("CheckBoxBackup"), this), "CheckBoxBackup");
  CheckBoxBackup->setChecked(form::kBackupCheckedAtStart);
  RzLabelBackupFolder =
      Place(new QLabel(TextOf("RzLabelBackupFolder"), this), "RzLabelBackupFolder");
  // Takes the handler as a pointer to a member of FormBehaviour, so these buttons call the
  // behaviour directly without a slot of the window in between.
  auto makeButton = [this](std::string_view name, void (form::FormBehaviour::*handler)()) {
    auto* button = Place(new QPushButton(TextOf(name), this), name);
    button->setAutoDefault(true);  // Enter presses it when it has the focus
    connect(button, &QPushButton::clicked, this, [this, handler] { (behaviour_.*handler)(); });
    return button;
  };
  RzButtonBackupFolder =
      makeButton("RzButtonBackupFolder", &form::FormBehaviour::RzButtonBackupFolderClick);
  RzButtonOpenLog = makeButton("RzButtonOpenLog", &form::FormBehaviour::RzButtonOpenLogClick);
  RzButtonOpenFolder =
      makeButton("RzButtonOpenFolder", &form::FormBehaviour::RzButtonOpenFolderClick);
  RzButtonPreview = makeButton("RzButtonPreview", &form::FormBehaviour::RzButtonPreviewClick);
  RzButtonRestore = makeButton("RzButtonRestore", &form::FormBehaviour::RzButtonRestoreClick);
  RzLabelPreview = Place(new QLabel(TextOf("RzLabelPreview"), this), "RzLabelPreview");
  RzLabelPreview->setWordWrap(true);
  RzLabelPreview->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  ListBoxPreview = Place(new QListWidget(this), "ListBoxPreview");
  ListBoxPreview->setUniformItemSizes(true);
  ListBoxPreview->setTextElideMode(Qt::ElideMiddle);
  // Reacts to the current row rather than to a click, so moving through the list with the arrow
  // keys updates the diff as well. Changes made by SetPreviewEntries and SelectPreviewEntry are
  // kept from arriving here.
  connect(ListBoxPreview, &QListWidget::currentRowChanged, this,
          [this] { behaviour_.ListBoxPreviewClick(); });

  MemoDiff = Place(new QPlainTextEdit(this), "MemoDiff");
  MemoDiff->setReadOnly(true);
  MemoDiff->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Tab leaves the pane rather than being typed into it.
  MemoDiff->setTabChangesFocus(true);
}

// Makes the pair a single tab stop: the checked button takes focus by Tab or click, the other by
// click only. Listening to one button is enough, because with two exclusive buttons a change of
// choice toggles both.
void TMainForm::KeepCheckedRadioButtonInTabOrder() {
  auto update = [this] {
    for (QRadioButton* radio : {RzRadioButtonDropPlugin, RzRadioButtonDropESPlugin}) {
      radio->setFocusPolicy(radio->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }
  };
  connect(RzRadioButtonDropPlugin, &QRadioButton::toggled, this, update);
  // Sets the first state by hand, since the button was checked before the connection existed.
  update();
}

// Collects the table's tab stops with their widgets, sorts them by number and links each to the
// one before. The table is in creation order, so sorting is what puts EditDropEffectList (0) ahead
// of EditDropItemEffectList (1) and EditEnvirDir (2). ProgressBar1 has number 5 and is linked too,
// but Tab passes over it because it accepts no focus.
void TMainForm::SetTabOrder() {
  std::vector<std::pair<int, QWidget*>> stops;
  for (const form::ControlRow& row : form::kControls) {
    if (row.tabOrder < 0) continue;
    stops.emplace_back(row.tabOrder, findChild<QWidget*>(FromUtf8(row.name)));
  }
  std::sort(stops.begin(), stops.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  // Starts at 1 because each step links a pair; with fewer than two stops nothing is linked.
  for (std::size_t i = 1; i < stops.size(); ++i) setTabOrder(stops[i - 1].second, stops[i].second);
}

void TMainForm::EditDropEffectListButtonClick() {
  behaviour_.EditDropEffectListButtonClick();
}

void TMainForm::EditDropItemEffectListButtonClick() {
  behaviour_.EditDropItemEffectListButtonClick();
}

void TMainForm::EditEnvirDirButtonClick() {
  behaviour_.EditEnvirDirButtonClick();
}

void TMainForm::RzButtonStartClick() {
  behaviour_.RzButtonStartClick();
}

void TMainForm::ListBoxTransformDblClick() {
  behaviour_.ListBoxTransformDblClick();
}

void TMainForm::RzButtonPreviewClick() {
  behaviour_.RzButtonPreviewClick();
}

void TMainForm::RzButtonRestoreClick() {
  behaviour_.RzButtonRestoreClick();
}

// Sees events of the transform list before the list does. A double-click opens the entry and is
// still passed on, so the list handles it as usual; Enter is consumed by returning true.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListBoxTransform->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    ListBoxTransformDblClick();
  }
  if (watched == ListBoxTransform && event->type() == QEvent::KeyPress) {
    // The cast is valid only because the event type was checked first. Key_Return is the main key,
    // Key_Enter the one on the number pad.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ListBoxTransformDblClick();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// One local file among the dragged items is enough to accept the drag; without acceptance here Qt
// would deliver no drop. Items that are not local are left out later, in dropEvent.
void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) {
      event->acceptProposedAction();
      return;
    }
  }
}

void TMainForm::dropEvent(QDropEvent* event) {
  std::vector<std::filesystem::path> paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) paths.push_back(PathFromQString(url.toLocalFile()));
  }
  if (paths.empty()) return;
  event->acceptProposedAction();
  // The position is relative to this window, whose controls sit at the table's places, so it is in
  // the units PathFieldAt compares. A drop at (140, 80), for example, lies in EditDropEffectList,
  // which covers 138 to 662 across and 75 to 96 down.
  const QPoint at = event->position().toPoint();
  behaviour_.FilesDropped(paths, at.x(), at.y());
}

// The behaviour may refuse, in which case ignoring the event keeps the window open. CloseWindow
// ends up here as well, so a close asked for by the behaviour is put to CloseRequested like the
// user's own.
void TMainForm::closeEvent(QCloseEvent* event) {
  if (behaviour_.CloseRequested()) {
    event->accept();
  } else {
    event->ignore();
  }
}

TRzButtonEdit* TMainForm::EditOf(form::FormEdit edit) const {
  switch (edit) {
    case form::FormEdit::EnvirDir:
      return EditEnvirDir;
    case form::FormEdit::DropEffectList:
      return EditDropEffectList;
    case form::FormEdit::DropItemEffectList:
      return EditDropItemEffectList;
  }
  // Every enumerator returns above; this serves a value outside the enum, so that the function has
  // a result on each path.
  return EditEnvirDir;
}

// toStdString gives UTF-8, the form in which the field's text becomes an exact path text.
core::ExactPathText TMainForm::EditText(form::FormEdit edit) const {
  return core::ExactPathText(EditOf(edit)->text().toStdString());
}

void TMainForm::SetEditText(form::FormEdit edit, const core::ExactPathText& text) {
  // The bytes are read as UTF-8, and those that are not valid UTF-8 would turn into replacement
  // characters. HoldsPath tells beforehand whether a path survives this.
  EditOf(edit)->setText(QString::fromStdString(text.bytes()));
}

// Only the chosen button is set; Qt unchecks the other, which also moves the tab stop.
void TMainForm::SetEspLayoutChosen(bool esp) {
  (esp ? RzRadioButtonDropESPlugin : RzRadioButtonDropPlugin)->setChecked(true);
}

bool TMainForm::HoldsPath(const core::ExactPathText& path) const {
  return core::IsUtf8Path(core::PathFromExactText(path));
}

void TMainForm::ShowVersion(core::Utf8View text) {
  // Over the panels without a tooltip of their own.
  StatusBar1->setToolTip(FromUtf8(text));
  RzButtonAbout->setToolTip(StatusBar1->toolTip());
}

bool TMainForm::EspLayoutChosen() const {
  return RzRadioButtonDropESPlugin->isChecked();
}

// Reads the line edit inside the spin box instead of its value, so the caller gets what was typed,
// even if it is empty or no number, and can judge it itself.
core::Utf8String TMainForm::OffsetText() const {
  return core::Utf8String(SpinEdit1->findChild<QLineEdit*>()->text().toStdString());
}

void TMainForm::ShowOffset(std::int32_t offset) {
  SpinEdit1->setValue(offset);
}

// The log and folder buttons are left alone here, since SetActionAvailable governs them.
void TMainForm::SetRunning(bool running) {
  RzButtonStart->setEnabled(!running);
  for (QPushButton* button : {RzButtonPreview, RzButtonRestore, RzButtonBackupFolder}) {
    button->setEnabled(!running);
  }
  // A file dialog opened during a run would hold the run until it is closed.
  for (TRzButtonEdit* edit : {EditEnvirDir, EditDropItemEffectList, EditDropEffectList}) {
    edit->button()->setEnabled(!running);
  }
}

void TMainForm::SetStatus(core::Utf8View text) {
  StatusPanel0->setText(FromUtf8(text));
  StatusPanel0->setToolTip(StatusPanel0->text());
  // repaint() draws at once, whereas a plain text change waits for the event loop, which a busy
  // caller on this thread may not reach for a while.
  StatusPanel0->repaint();
}

void TMainForm::SetStatusDetail(core::Utf8View text) {
  StatusPanel1->setText(FromUtf8(text));
  StatusPanel1->repaint();
}

void TMainForm::SetListHeading(core::Utf8View text) {
  RzLabel3->setText(FromUtf8(text));
}

void TMainForm::ShowSummary(core::Utf8View text) {
  RzLabelSummary->setText(FromUtf8(text));
  RzLabelSummary->setToolTip(RzLabelSummary->text());
}

void TMainForm::SetProgress(int position, int maximum) {
  // The maximum goes first because a progress bar ignores a value outside its range: going from a
  // maximum of 100 to 180 of 250, the 180 would be dropped in the other order. A maximum of 0 with
  // the minimum of 0 makes Qt show a busy bar.
  ProgressBar1->setMaximum(maximum);
  ProgressBar1->setValue(position);
}

// Removes from the end, so the entries that stay keep their indices. A count at or above the
// present size changes nothing.
void TMainForm::TruncateList(std::size_t count) {
  while (static_cast<std::size_t>(ListBoxTransform->count()) > count) {
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete ListBoxTransform->takeItem(ListBoxTransform->count() - 1);
  }
}

void TMainForm::AddListEntry(core::Utf8View text) {
  auto* item = new QListWidgetItem(FromUtf8(text));
  item->setToolTip(item->text());  // the whole path, which the list shortens in the middle
  // From here the list owns the item and deletes it.
  ListBoxTransform->addItem(item);
}

// Asks for the selection and not the current row, because a list can have a current row with
// nothing selected.
std::optional<std::size_t> TMainForm::SelectedListEntry() const {
  QList<QListWidgetItem*> selected = ListBoxTransform->selectedItems();
  if (selected.isEmpty()) return std::nullopt;
  return static_cast<std::size_t>(ListBoxTransform->row(selected.constFirst()));
}

void TMainForm::ProcessPendingEvents() {
  // Clicks, drops and close requests waiting in the queue are handled inside this call, so
  // behaviour_ can be entered again before it returns. During a run SetRunning keeps the start,
  // preview and restore buttons from being pressed this way.
  QCoreApplication::processEvents();
}

void TMainForm::CloseWindow() {
  close();
}

// This and the dialog methods below turn the texts into QString and hand over this window along
// with them; what is shown is up to dialogs_.
bool TMainForm::AskYesNo(core::Utf8View text, core::Utf8View caption) {
  return dialogs_->AskYesNo(this, FromUtf8(text), FromUtf8(caption));
}

bool TMainForm::AskYesNoDefaultNo(core::Utf8View text, core::Utf8View caption) {
  return dialogs_->AskYesNoDefaultNo(this, FromUtf8(text), FromUtf8(caption));
}

void TMainForm::ShowInformation(core::Utf8View text, core::Utf8View caption) {
  dialogs_->ShowInformation(this, FromUtf8(text), FromUtf8(caption));
}

void TMainForm::ShowError(core::Utf8View text) {
  dialogs_->ShowError(this, FromUtf8(text));
}

std::optional<std::filesystem::path> TMainForm::ChooseFile(
    core::Utf8View title, const std::filesystem::path& startFolder) {
  auto chosen = dialogs_->ChooseFile(this, FromUtf8(title), FromUtf8(form::kPluginFileFilterName),
                                     QStringFromPath(startFolder));
  // A cancelled dialog gives no value, which is passed on as such rather than as an empty path.
  if (!chosen) return std::nullopt;
  return PathFromQString(*chosen);
}

std::optional<std::filesystem::path> TMainForm::ChooseFolder(
    core::Utf8View caption, const std::filesystem::path& startFolder) {
  auto chosen = dialogs_->ChooseFolder(this, FromUtf8(caption), QStringFromPath(startFolder));
  if (!chosen) return std::nullopt;
  return PathFromQString(*chosen);
}

bool TMainForm::OpenDocument(const std::filesystem::path& path) {
  return dialogs_->OpenDocument(path);
}

bool TMainForm::BackupChosen() const {
  return CheckBoxBackup->isChecked();
}

void TMainForm::ShowBackupPlace(core::Utf8View text) {
  RzLabelBackupFolder->setText(FromUtf8(text));
  // The label has a fixed width of 275 pixels, so a long folder name is readable in full only in
  // the tooltip.
  RzLabelBackupFolder->setToolTip(RzLabelBackupFolder->text());
}

void TMainForm::SetStatusLog(core::Utf8View text) {
  StatusPanel2->setText(FromUtf8(text));
  StatusPanel2->setToolTip(StatusPanel2->text());
}

// With two actions, whatever is not OpenLog means the folder button; a third action would need a
// case of its own.
void TMainForm::SetActionAvailable(form::FormAction action, bool available) {
  (action == form::FormAction::OpenLog ? RzButtonOpenLog : RzButtonOpenFolder)
      ->setEnabled(available);
}

void TMainForm::ShowPreviewSummary(core::Utf8View text) {
  RzLabelPreview->setText(FromUtf8(text));
}

void TMainForm::SetPreviewEntries(const std::vector<core::Utf8String>& entries) {
  // Clearing the list can change its current row, which would call ListBoxPreviewClick while the
  // entries are being replaced. The blocker lasts to the end of the method, so the diff is not
  // refreshed by this change.
  const QSignalBlocker quiet(ListBoxPreview);
  ListBoxPreview->clear();
  for (const core::Utf8String& entry : entries) {
    auto* item = new QListWidgetItem(FromUtf8(entry));
    item->setToolTip(item->text());
    ListBoxPreview->addItem(item);
  }
}

std::optional<std::size_t> TMainForm::SelectedPreviewEntry() const {
  const int row = ListBoxPreview->currentRow();
  // Qt reports -1 when there is no current row, as after the list was cleared.
  if (row < 0) return std::nullopt;
  return static_cast<std::size_t>(row);
}

void TMainForm::SelectPreviewEntry(std::size_t index) {
  // Choosing a row from code must not count as the user's choice, so ListBoxPreviewClick is not
  // called and the caller shows the diff itself.
  const QSignalBlocker quiet(ListBoxPreview);
  ListBoxPreview->setCurrentRow(static_cast<int>(index));
}

// Replaces the pane's content with one text block per row, each in the look of its kind. No rows
// leave the pane empty.
void TMainForm::ShowDiff(const std::vector<core::DiffRow>& rows) {
  MemoDiff->clear();
  QTextCursor cursor(MemoDiff->document());
  // One edit, so that the pane is laid out once rather than after every row.
  cursor.beginEditBlock();
  bool first = true;
  for (const core::DiffRow& row : rows) {
    // The kind serves as the index, so kDiffRowLooks must keep the order of the enum and have an
    // entry for each kind; there is no range check.
    const form::DiffRowLook& look = form::kDiffRowLooks[static_cast<std::size_t>(row.kind)];
    // A new format for each row, so that no colour or bold carries over from the row before. A
    // look of -1 sets nothing and leaves the pane's own colour, while a removed row gets 0xB00000
    // on 0xFFE8E8.
    QTextCharFormat format;
    if (look.foreground >= 0) format.setForeground(QColor::fromRgb(QRgb(look.foreground)));
    if (look.background >= 0) format.setBackground(QColor::fromRgb(QRgb(look.background)));
    if (look.bold) format.setFontWeight(QFont::Bold);
    // An empty document already has one block, which the first row fills. Three rows therefore
    // need two new blocks, and no blank line appears at either end.
    if (!first) cursor.insertBlock();
    first = false;
    cursor.insertText(FromUtf8(row.text), format);
  }
  cursor.endEditBlock();
  // Puts the pane's own cursor at the top, so that a long diff is shown from its first row.
  MemoDiff->moveCursor(QTextCursor::Start);
}

}  // namespace larkspan::ui
