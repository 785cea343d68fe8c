// Renders the shell's windows to PNG files for a look by eye:
//   desktop_screenshots OUT_FOLDER
// Runs on any Qt platform; QT_QPA_PLATFORM=offscreen needs no display. The
// settings live in a temporary scope with `root` set to examples/demo.
#include "support/screenshots.hpp"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QSlider>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>
#include <QTreeWidget>
#include <QtEndian>
#include <cmath>
#include <cstdio>

#include <hdf5.h>

#include "desktop/components/bulk/bulk_editor_dialogs.hpp"
#include "desktop/components/file_tree/dorv_file_tree.hpp"
#include "desktop/components/help/about_dialog.hpp"
#include "desktop/components/help/action_help_dialog.hpp"
#include "desktop/components/help/help_dialog.hpp"
#include "desktop/components/messages/message_dialog.hpp"
#include "desktop/components/metadata/container_preview_combo_box.hpp"
#include "desktop/components/preview/asset_preview_pane.hpp"
#include "desktop/components/preview/data_preview.hpp"
#include "desktop/components/preview/data_tree_view.hpp"
#include "desktop/components/preview/image_pages_view.hpp"
#include "desktop/components/preview/plot_widget.hpp"
#include "desktop/components/preview/provenance_line.hpp"
#include "desktop/components/project/dorv_project.hpp"
#include "desktop/components/project_tree/dorv_project_tree.hpp"
#include "desktop/components/help/user_guide.hpp"
#include "desktop/components/resource_forms/dorv_new_note.hpp"
#include "desktop/document/project_document.hpp"
#include "desktop/components/resource_forms/resource_dialogs.hpp"
#include "desktop/components/resource_forms/tree_change_prompt.hpp"
#include "desktop/components/search/resource_search_widget.hpp"
#include "desktop/interface/dorv_desktop_interface.hpp"
#include "desktop/lib/app_resources.hpp"
#include "desktop/lib/desktop_settings.hpp"
#include "desktop/lib/style_sheets.hpp"
#include "desktop/settings/settings_dialog.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;

namespace {

// Every window settles for 50 ms before it is taken.
bool save(QWidget* widget, const QDir& out, const QString& name) { return testing::save_screenshot(widget, out, name); }

// Copies a folder tree; false when a file cannot be copied.
bool copy_tree(const QString& from, const QString& to) {
  // Made before the entries are read, so empty folders are copied too. QFile::copy does not
  // overwrite, so the target has to be a fresh folder.
  QDir().mkpath(to);
  const QDir source(from);
  for (const QFileInfo& entry : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
    const QString target = QDir(to).filePath(entry.fileName());
    // Folders recurse and files are copied; the first failure ends the whole walk and leaves what
    // was copied so far.
    if (entry.isDir() ? !copy_tree(entry.filePath(), target) : !QFile::copy(entry.filePath(), target)) return false;
  }
  return true;
}

using testing::save_side_by_side;

// A NumPy 2-D field beside an HDF5 file's tree with a time series selected.
bool research_format_shots(const QDir& out) {
  // Declared before the previews, so the folder is removed only after they are destroyed.
  QTemporaryDir dir;
  const int rows = 60, columns = 90;
  // The shape is written out as text and must agree with rows and columns above. The array data
  // has to start at a multiple of 64: 10 bytes of prefix, this text of 61 and the newline make 72,
  // so 56 spaces are added to reach 128.
  QByteArray dict = "{'descr': '<f8', 'fortran_order': False, 'shape': (60, 90), }";
  while ((10 + dict.size() + 1) % 64 != 0) dict += ' ';
  dict += '\n';
  // The length is given because the literal holds a zero byte, where a plain C string would end.
  QByteArray npy("\x93NUMPY\x01\x00", 8);
  // The header's length as two bytes, low byte first. It counts the padding and the newline: 118
  // here, so the high byte is 0.
  npy += char(dict.size() & 0xff);
  npy += char(dict.size() >> 8);
  npy += dict;
  // Row by row, the order that 'fortran_order': False announces. The doubles are copied as they
  // lie in memory, which matches '<f8' on a little-endian machine.
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const double v = std::sin(c / 9.0) * std::cos(r / 7.0) + 0.3 * std::sin((r + c) / 4.0);
      npy.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
  }
  QFile npy_file(dir.filePath(QStringLiteral("soil_moisture.npy")));
  // A short write counts as a failure too. The file is closed before the preview opens it, so that
  // no bytes are left in the buffer.
  if (!npy_file.open(QIODevice::WriteOnly) || npy_file.write(npy) != npy.size()) return false;
  npy_file.close();

  const QString h5 = dir.filePath(QStringLiteral("station.h5"));
  const hid_t file = H5Fcreate(QFile::encodeName(h5).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
  const hid_t group = H5Gcreate2(file, "site-north", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  const hsize_t hours = 240;
  const hid_t space = H5Screate_simple(1, &hours, nullptr);
  const hid_t data = H5Dcreate2(group, "temperature", H5T_IEEE_F64LE, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  std::vector<double> values;
  // A daily wave with a slow rise over ten days: hour 0 is 12, and hour 6 is 12 + 6 + 0.12 =
  // 18.12.
  for (hsize_t h = 0; h < hours; ++h) values.push_back(12 + 6 * std::sin(double(h) * 2 * M_PI / 24) + 0.02 * double(h));
  // The memory type is the machine's own double, and HDF5 converts it to the little-endian type
  // the dataset was created with.
  H5Dwrite(data, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data());
  const hid_t text = H5Tcopy(H5T_C_S1);
  H5Tset_size(text, 4);
  const hid_t scalar = H5Screate(H5S_SCALAR);
  // The attribute hangs on the dataset, not on the file or the group, so the unit belongs to the
  // temperature series alone.
  const hid_t units = H5Acreate2(data, "units", text, scalar, H5P_DEFAULT, H5P_DEFAULT);
  H5Awrite(units, text, "degC");
  H5Aclose(units);
  const hsize_t field[] = {3, 3};
  const hid_t field_space = H5Screate_simple(2, field, nullptr);
  const hid_t calibration =
      H5Dcreate2(group, "calibration", H5T_IEEE_F32LE, field_space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  // Nine values row by row for the 3 by 3 space; the two sizes must stay in step, as H5S_ALL
  // writes the whole dataset.
  const float matrix[] = {1, 0, 0.1f, 0, 1, 0, 0.2f, 0, 1};
  H5Dwrite(calibration, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, matrix);
  // HDF5 keeps a file open while objects in it are open, so every handle is closed, the file last,
  // before the preview reads it.
  H5Dclose(calibration);
  H5Sclose(field_space);
  H5Sclose(scalar);
  H5Tclose(text);
  H5Dclose(data);
  H5Sclose(space);
  H5Gclose(group);
  H5Fclose(file);

  DataPreview array_preview, tree_preview;
  array_preview.resize(640, 480);
  tree_preview.resize(760, 480);
  // Both files start to load here, and one wait covers the two.
  array_preview.setFile(npy_file.fileName());
  tree_preview.setFile(h5);
  if (!testing::wait_for([&] { return !array_preview.loading() && !tree_preview.loading(); }, 30000)) return false;
  DataTreeView* view = tree_preview.dataTree();
  // The iterator visits nested items as well, which is needed because the dataset sits below its
  // group.
  for (QTreeWidgetItemIterator it(view->tree()); *it != nullptr; ++it) {
    if ((*it)->text(0) == QStringLiteral("temperature")) view->tree()->setCurrentItem(*it);
  }
  bool ok = save_side_by_side(&array_preview, &tree_preview, out, QStringLiteral("research_formats"));

  // A TIFF stack of three grey pages (uncompressed, one strip each), on its second page.
  QByteArray tiff("II*\0\0\0\0\0", 8);
  // Position of the four bytes that must receive the offset of the next page's directory. For the
  // first page that is byte 4 of the header.
  qsizetype link = 4;
  const int side = 120;
  for (int page = 0; page < 3; ++page) {
    // The page's pixels start where the file ends so far: byte 8 for the first page.
    const auto pixels = quint32(tiff.size());
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const double r = std::hypot(x - side / 2.0, y - side / 2.0);
        // Rings around the centre, wider on each page so that the pages can be told apart. The
        // grey value stays between 7 and 247 and fits one byte.
        tiff += char(int(127 + 120 * std::cos(r / (4.0 + 3 * page))));
      }
    // The directory follows its pixels. For the first page this is 8 + 120 * 120 = 14408, and that
    // number is written back into the header's link.
    const auto directory = quint32(tiff.size());
    qToLittleEndian<quint32>(directory, tiff.data() + link);
    // Each row is a tag, a field type and a value. TIFF wants the tags in ascending order, so a
    // new row has to go in its place.
    const quint32 entries[][3] = {{256, 4, side},   {257, 4, side}, {258, 3, 8},    {259, 3, 1},          {262, 3, 1},
                                  {273, 4, pixels}, {277, 3, 1},    {278, 4, side}, {279, 4, side * side}};
    // Appends the low byte first, as the "II" at the start of the file promises.
    auto put = [&tiff](quint32 value, int bytes) {
      for (int b = 0; b < bytes; ++b) tiff += char((value >> (8 * b)) & 0xff);
    };
    // The number of rows in entries; it must change with them.
    put(9, 2);
    for (const auto& entry : entries) {
      put(entry[0], 2);
      put(entry[1], 2);
      // Each field holds one value. A 16-bit value is also written as four bytes: with the low
      // byte first it lands in the first two, where a reader looks for it.
      put(1, 4);
      put(entry[2], 4);
    }
    // Remembers where this page's own link lies. The next page overwrites the zero there; on the
    // last page it stays and ends the chain.
    link = tiff.size();
    put(0, 4);
  }
  QFile tiff_file(dir.filePath(QStringLiteral("stack.tif")));
  if (!tiff_file.open(QIODevice::WriteOnly) || tiff_file.write(tiff) != tiff.size()) return false;
  tiff_file.close();
  DataPreview pages_preview;
  pages_preview.resize(480, 420);
  pages_preview.setFile(tiff_file.fileName());
  if (!testing::wait_for([&] { return !pages_preview.loading(); }, 30000)) return false;
  // The slider counts from 0, so 1 is the second page. Changing it starts a load of its own, with
  // a second wait.
  pages_preview.imagePages()->slider()->setValue(1);
  if (!testing::wait_for([&] { return !pages_preview.imagePages()->loading(); }, 30000)) return false;
  // The picture is taken first and joined with the earlier result after, so a failed first shot
  // does not skip this one.
  return save(&pages_preview, out, QStringLiteral("tiff_pages")) && ok;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: desktop_screenshots OUT_FOLDER\n");
    return 2;
  }
  QDir out(QString::fromLocal8Bit(argv[1]));
  // Makes the output folder itself, with missing parents; an existing folder is fine.
  if (!out.mkpath(QStringLiteral("."))) {
    std::fprintf(stderr, "cannot make %s\n", argv[1]);
    return 1;
  }
  // Has to exist before the first QSettings below, so that root and username are written to the
  // temporary scope. It lasts until main returns.
  testing::SettingsScope settings;
  QSettings().setValue(QStringLiteral("root"), QStringLiteral(DORV_SOURCE_DIR "/examples/demo"));
  QSettings().setValue(QStringLiteral("username"), QStringLiteral("Ada"));
  const QString resources = application_resources();

  RootPrompts prompts;
  // Answers a request for a folder in code, so no dialog waits for a person.
  prompts.choose_folder = [](QWidget*, const QString&) { return QString(); };
  QMainWindow window;
  auto* interface = new DorvDesktopInterface(&window, resources, false, prompts);
  // Reading goes on in the background; without this wait the first pictures could show a
  // half-filled tree.
  testing::wait_until_read(*interface->project()->document());
  window.setCentralWidget(interface);
  bool ok = true;
  for (int index = 0; index < interface->tabs()->count(); ++index) {
    interface->tabs()->setCurrentIndex(index);
    // save() comes before && so that one failed picture does not stop the ones after it.
    ok = save(&window, out, QStringLiteral("main_window_%1").arg(index)) && ok;
  }

  // The File Tree tab with an Asset shown in the properties editor; the model
  // lists folders in the background, so give it a moment.
  interface->tabs()->setCurrentIndex(1);
  window.show();
  QTest::qWait(300);
  interface->fileTree()->selectPath(QStringLiteral(DORV_SOURCE_DIR "/examples/demo/site-north/day-1/readings"));
  QTest::qWait(500);
  ok = save(&window, out, QStringLiteral("file_tree_tab")) && ok;
  interface->tabs()->setCurrentIndex(0);

  // Dialogs carry the window's style sheet through their parent.
  const auto preferences = settings_dialog(interface, interface->root());
  auto* tabs = preferences->findChild<QTabWidget*>();
  for (int index = 0; index < tabs->count(); ++index) {
    tabs->setCurrentIndex(index);
    // The file name comes from the tab's label in lower case, so a renamed tab renames its
    // picture.
    ok = save(preferences.get(), out, QStringLiteral("preferences_") + tabs->tabText(index).toLower()) && ok;
  }
  HelpDialog help(interface, resources);
  ok = save(&help, out, QStringLiteral("help")) && ok;
  ActionHelpDialog actions(interface);
  ok = save(&actions, out, QStringLiteral("action_help")) && ok;
  AboutDialog about(interface, resources);
  ok = save(&about, out, QStringLiteral("about")) && ok;
  {
    // The dialogs belong to this block and are gone before the main window is taken again.
    const auto container = container_properties_dialog(interface);
    container->setValue(dorv::core::Json::parse(R"({"name": "Site A", "type": "site",
        "description": "Three weeks of readings at the northern plot.", "tags": ["field", "2026"],
        "metadata": {"latitude": 47.37, "operator": "Ana", "calibrated": true, "sensor": {"model": "TX-4", "rate": 10}}})"));
    container->show();
    QTest::qWait(50);
    ok = save(container.get(), out, QStringLiteral("container_properties")) && ok;
    // Unlike the Container dialog, this one is given a folder, the demo's root; the file in the
    // values below is a relative path.
    const auto asset = asset_properties_dialog(interface, QStringLiteral(DORV_SOURCE_DIR "/examples/demo"), true);
    asset->setValue(dorv::core::Json::parse(R"({"name": "day-1", "type": "readings", "description": "",
        "tags": "raw", "metadata": {"rows": 96}, "file": "site-a/day-1/readings.csv"})"));
    asset->show();
    QTest::qWait(50);
    ok = save(asset.get(), out, QStringLiteral("asset_properties")) && ok;
  }
  {
    // The Project tab with the search panel open and criteria typed in.
    DorvProject* project = interface->project();
    interface->tabs()->setCurrentIndex(0);
    project->toggle_search_and_select(true);
    project->searchForm()->setValue(dorv::core::Json::parse(R"({"name": "Day.*", "tags": ["field"]})"));
    window.resize(1200, 760);
    // After a search: the matches selected, the panel still open with its query.
    project->search_and_select();
    ok = save(&window, out, QStringLiteral("search_panel")) && ok;
    // The same window serves the later pictures, so the selection, the criteria and the panel are
    // all put back.
    project->clear_all_selections();
    project->searchForm()->clear();
    project->toggle_search_and_select(false);
    // Opened as the Metadata bulk action opens it: the entries shared by two sessions filled in.
    const auto metadata = metadata_bulk_dialog(interface);
    metadata->setValue(dorv::core::Json::parse(R"({"add": {"site": "north", "operator": "Ana", "calibrated": true},
        "remove": ["draft"]})"));
    ok = save(metadata.get(), out, QStringLiteral("bulk_metadata")) && ok;
  }
  ok = research_format_shots(out) && ok;
  interface->add_message(Message::info(QStringLiteral("Root set to the demo project.")));
  ok = save(interface->messages(), out, QStringLiteral("messages")) && ok;
  interface->messages()->close();

  // The Project tab: the Metadata preview, a site collapsed, two days selected.
  const QString demo = QStringLiteral(DORV_SOURCE_DIR "/examples/demo");
  // This pointer is used up to the end of main, across several calls of set_root: the interface
  // has to keep the same project widget and change only its document.
  DorvProject* project = interface->project();
  interface->tabs()->setCurrentIndex(0);
  window.resize(1200, 760);
  project->previewBox()->setCurrentType(dorv::controller::ContainerFields::metadata);
  // Containers are addressed by their full path, so every path here is built from the same root
  // text that the project was opened with.
  project->tree()->toggle_visible(demo + QStringLiteral("/site-south"));
  // Selecting adds to the selection: the second day does not replace the first, which is why it is
  // cleared after the picture.
  project->select_container(demo + QStringLiteral("/site-north/day-1"));
  project->select_container(demo + QStringLiteral("/site-north/day-2"));
  ok = save(&window, out, QStringLiteral("project_tab")) && ok;
  project->clear_all_selections();

  // The Project tab with an Asset selected: its data beside the tree.
  project->previewBox()->setCurrentType(dorv::controller::ContainerFields::assets);
  project->select_asset(demo + QStringLiteral("/site-north/day-1"),
                        demo + QStringLiteral("/site-north/day-1/readings"));
  // The Asset's data is loaded in the background, so the preview gets half a second to fill.
  QTest::qWait(500);
  ok = save(&window, out, QStringLiteral("project_asset_preview")) && ok;
  project->clear_all_selections();

  // What Exclude asks before it takes a site out.
  if (const auto* north = project->document()->container(demo + QStringLiteral("/site-north"))) {
    const auto box =
        change_box(&window, QStringLiteral("Exclude Tree"), exclude_question(*north, false), QStringLiteral("Exclude"));
    box->show();
    ok = save(box.get(), out, QStringLiteral("exclude_question")) && ok;
  }

  // Holds every folder opened as a project from here on, so it has to live until the end of main.
  QTemporaryDir scratch;
  {
    // Successes counted on the status bar's button, the messages window closed.
    interface->add_message(Message::success(QStringLiteral("Demo study saved.")));
    interface->add_message(Message::success(QStringLiteral("Day 1 saved.")));
    ok = save(&window, out, QStringLiteral("messages_badge")) && ok;
    interface->show_messages();
    interface->messages()->close();

    // Opened on a plain folder: the offer to make it a Container.
    const QString plain = scratch.filePath(QStringLiteral("plain folder"));
    QDir().mkpath(plain);
    interface->set_root(plain);
    // The document is asked for anew after set_root, so the wait is for the new project's read.
    testing::wait_until_read(*interface->project()->document());
    QTest::qWait(300);
    ok = save(&window, out, QStringLiteral("plain_folder")) && ok;
  }
  {
    // A copy of the demo with one Container file cut short: the error node
    // and its one message, the rest of the project as usual.
    const QString broken = scratch.filePath(QStringLiteral("broken"));
    // The demo lies in the source tree, and a file is about to be damaged, so the work is done on
    // a copy.
    if (!copy_tree(demo, broken)) {
      std::fprintf(stderr, "cannot copy %s\n", qPrintable(demo));
      return 1;
    }
    QFile cut(broken + QStringLiteral("/site-north/day-2/_container.json"));
    if (!cut.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
    // An object without its closing brace, which no JSON parser accepts. It is closed before
    // set_root so that the read finds the cut text on disk.
    cut.write(R"({ "name": "Day 2", "type": "session", )");
    cut.close();
    project->previewBox()->setCurrentType(dorv::controller::ContainerFields::type);
    interface->set_root(broken);
    testing::wait_until_read(*interface->project()->document());
    QTest::qWait(300);
    interface->messages()->resize(520, 200);
    ok = save_side_by_side(&window, interface->messages(), out, QStringLiteral("error_node")) && ok;
    interface->messages()->close();
  }

  {
    // Everyday work on a copy of the demo: a node's menu, a new note, the
    // File menu with its recent projects, the guide in the Help window.
    const QString everyday = scratch.filePath(QStringLiteral("field-study"));
    // A second copy, because submitting the note form below changes the project.
    if (!copy_tree(demo, everyday)) {
      std::fprintf(stderr, "cannot copy %s\n", qPrintable(demo));
      return 1;
    }
    interface->set_root(everyday);
    testing::wait_until_read(*interface->project()->document());
    project->previewBox()->setCurrentType(dorv::controller::ContainerFields::notes);
    QTest::qWait(1000);
    const QString day = everyday + QStringLiteral("/site-north/day-1");
    // The state keeps a pointer that can be empty once its widget is gone. The cast passes null
    // on, and both nodes are checked before use.
    auto* node = qobject_cast<QWidget*>(project->tree()->states().at(day).widget.data());
    auto* site = qobject_cast<QWidget*>(project->tree()->states().at(everyday + QStringLiteral("/site-north")).widget.data());
    if (node != nullptr && site != nullptr) {
      // The menu is kept on the (small) offscreen screen: a node high up leaves it room.
      QMenu menu;
      // The menu borrows the node's own actions and does not own them, so they outlive it.
      menu.addActions(site->actions());
      // popup() returns at once, where exec() would wait for a choice; the pause after it lets the
      // menu paint.
      menu.popup(site->mapToGlobal(QPoint(site->width() - 12, 24)));
      QTest::qWait(100);
      ok = testing::save_with_popups(&window, {&menu}, out, QStringLiteral("node_menu")) && ok;
      menu.close();
      // The dialog as "New Note..." opens it, filled in.
      for (QAction* action : node->actions()) {
        // Goes through the action, as a user would. It has to return with the dialog still open,
        // since the next step looks for that dialog below the node.
        if (action->text() == QStringLiteral("New Note...")) action->trigger();
      }
      if (FormDialog* dialog = testing::find_form_dialog<DorvNewNote>(node)) {
        auto* form = dialog->form<DorvNewNote>();
        form->nameField()->setText(QStringLiteral("calibration"));
        form->contentBox()->setPlainText(QStringLiteral(
            "# Calibration\n\nSensor 2 read 0.4 C high against the reference thermometer;\n"
            "the readings after 10:00 are corrected in summarise_day.py.\n"));
        ok = save(dialog, out, QStringLiteral("new_note")) && ok;
        // Creates the note in the copied project. The pause lets the tree show it, and it gives
        // Edit > Undo a change to name.
        dialog->submit();
        QTest::qWait(300);
        ok = save(&window, out, QStringLiteral("new_note_shown")) && ok;
        // Edit > Undo names the change it takes back.
        for (QAction* top : window.menuBar()->actions()) {
          // Menus are found by their text without the shortcut mark, so "&Edit" matches "Edit". A
          // renamed or translated title would not be found.
          if (top->text().remove(QLatin1Char('&')) != QStringLiteral("Edit") || top->menu() == nullptr) continue;
          QMenu* edit = top->menu();
          // Opened where a click would open it: at the left edge of its title, just below the menu
          // bar.
          edit->popup(window.mapToGlobal(
              QPoint(window.menuBar()->actionGeometry(top).left(), window.menuBar()->height())));
          QTest::qWait(100);
          ok = testing::save_with_popups(&window, {edit}, out, QStringLiteral("edit_undo")) && ok;
          edit->close();
        }
        const auto rename = rename_note_dialog(QStringLiteral("calibration.md"), interface);
        ok = save(rename.get(), out, QStringLiteral("rename_note")) && ok;
      }
    }
    // The File menu with its recent projects (one of them gone).
    DesktopSettings::save_last_root(scratch.filePath(QStringLiteral("pilot-2025")));
    DesktopSettings::save_last_root(demo);
    DesktopSettings::save_last_root(everyday);
    QMenu* file = interface->fileMenu();
    file->popup(window.mapToGlobal(QPoint(0, window.menuBar()->height())));
    QTest::qWait(100);
    // The list was changed through the settings, not through the interface, so the submenu is
    // refreshed by hand before it is shown.
    interface->update_recent_menu();
    QMenu* recent = interface->recentMenu();
    // The item's place is known only once the File menu is laid out, so that menu is opened first.
    // The submenu then starts at its right edge, level with the item.
    const QRect item = file->actionGeometry(recent->menuAction());
    recent->popup(file->mapToGlobal(QPoint(file->width(), item.top())));
    QTest::qWait(100);
    ok = testing::save_with_popups(&window, {file, recent}, out, QStringLiteral("file_menu")) && ok;
    recent->close();
    file->close();

    {
      // Children in the natural order of their names, with the View menu
      // that can show them as the folder lists them instead.
      const QDir order(scratch.filePath(QStringLiteral("sessions")));
      // Makes one folder a Container with a minimal file. It is true only when bytes were written,
      // and the file closes as the function returns.
      const auto container = [](const QString& folder, const QString& name) {
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/_container.json"));
        return file.open(QIODevice::WriteOnly) &&
               file.write(QStringLiteral("{\"name\": \"%1\", \"type\": \"day\"}").arg(name).toUtf8()) > 0;
      };
      bool made = container(order.path(), QStringLiteral("Sessions"));
      // Made out of order on purpose. By name as text they would sort as day-1, day-10, day-11,
      // day-2, day-3; the natural order is day-1, day-2, day-3, day-10, day-11.
      for (const char* day : {"day-10", "day-2", "day-1", "day-11", "day-3"})
        made = container(order.filePath(QString::fromLatin1(day)), QString::fromLatin1(day)) && made;
      if (made) {
        interface->set_root(order.path());
        testing::wait_until_read(*interface->project()->document());
        project->previewBox()->setCurrentType(dorv::controller::ContainerFields::type);
        QTest::qWait(500);
        for (QAction* top : window.menuBar()->actions()) {
          if (top->text().remove(QLatin1Char('&')) != QStringLiteral("View") || top->menu() == nullptr) continue;
          QMenu* view = top->menu();
          view->popup(window.mapToGlobal(
              QPoint(window.menuBar()->actionGeometry(top).left(), window.menuBar()->height())));
          QTest::qWait(100);
          ok = testing::save_with_popups(&window, {view}, out, QStringLiteral("natural_order")) && ok;
          view->close();
        }
      }
    }

    HelpDialog guide(interface, resources);
    // Searches the guide as typing would, so the picture shows a match for the word.
    guide.guide()->findField()->setText(QStringLiteral("Asset"));
    guide.guide()->findNext();
    ok = save(&guide, out, QStringLiteral("help_guide")) && ok;
  }

  {
    // The plot of a week of readings every ten minutes: dates on the axis, two columns, every row.
    QTemporaryDir data;
    QByteArray csv = "time,temperature,humidity\n";
    // UTC has no clock changes, so the steps stay ten minutes apart whatever the machine's time
    // zone.
    const QDateTime start(QDate(2026, 6, 1), QTime(0, 0), QTimeZone::utc());
    // 144 steps of ten minutes make a day, so there are 1008 rows, and i / 6 is the hour since the
    // start.
    for (int i = 0; i < 7 * 144; ++i) {
      const double hour = i / 6.0;
      // Warmest at 15:00, where the sine's argument is a quarter turn, and humidity is lowest at
      // the same hour. The last term adds about 4 degrees over the week.
      const double temperature =
          12 + 5 * std::sin((hour - 9) * M_PI / 12) + 0.3 * std::sin(i * 0.37) * std::sin(i * 0.05) + hour / 40;
      const double humidity = 70 - 12 * std::sin((hour - 9) * M_PI / 12) + 3 * std::cos(i * 0.11) * std::sin(i * 0.013);
      // Row 1 is stamped 00:10, with no zone in the text.
      csv += start.addSecs(i * 600).toString(QStringLiteral("yyyy-MM-ddTHH:mm")).toUtf8() + ',' +
             QByteArray::number(temperature, 'f', 2) + ',' + QByteArray::number(humidity, 'f', 1) + '\n';
    }
    QFile file(QDir(data.path()).filePath(QStringLiteral("week.csv")));
    file.open(QIODevice::WriteOnly);
    file.write(csv);
    file.close();
    DataPreview preview;
    preview.resize(1100, 420);
    preview.show();
    preview.setFile(file.fileName());
    testing::wait_for([&] { return !preview.loading(); }, 30000);
    preview.plotStyle()->setCurrentIndex(1);
    // The menu's entries are the file's columns, so this has to come after the wait for the load.
    for (QAction* more : preview.moreYColumns()->menu()->actions()) {
      if (more->text() == QStringLiteral("humidity")) more->setChecked(true);
    }
    ok = save(&preview, out, QStringLiteral("plot_preview")) && ok;
    // Zoomed into a day and a half by the wheel.
    const PlotRange all = preview.plot()->visibleRange();
    // The axis counts seconds since the epoch. The view starts two days in and is 1.5 * 86400 =
    // 129600 seconds wide.
    const double day0 = double(start.toSecsSinceEpoch()) + 2 * 86400;
    preview.plot()->setVisibleRange({day0, day0 + 1.5 * 86400, all.y0, all.y1});
    ok = save(&preview, out, QStringLiteral("plot_preview_zoomed")) && ok;
  }

#if defined(DORV_PROGRAM) && defined(DORV_PYTHON_PACKAGES)
  // A finished analysis, on a copy of the demo: its scripts write Assets.
  const QString copy = scratch.filePath(QStringLiteral("demo"));
  // The scripts write into the project they run in, so the demo in the source tree is left alone.
  if (!copy_tree(demo, copy)) {
    std::fprintf(stderr, "cannot copy %s\n", qPrintable(demo));
    return 1;
  }
  const QString program_folder = QFileInfo(QStringLiteral(DORV_PROGRAM)).absolutePath();
  // The build's folder goes first in PATH, so its program is found before an installed one.
  // PYTHONPATH is replaced, not extended. Both are set before analyze(), as child processes
  // inherit them.
  qputenv("PATH", program_folder.toUtf8() + ':' + qgetenv("PATH"));
  qputenv("PYTHONPATH", QByteArray(DORV_PYTHON_PACKAGES));
  interface->set_root(copy);
  testing::wait_until_read(*interface->project()->document());
  project->previewBox()->setCurrentType(dorv::controller::ContainerFields::assets);
  // The spy has to listen before analyze() starts, or early messages would be lost.
  QSignalSpy messages(project, &DorvProject::message);
  project->analyze();
  // Output messages come while the run goes on; its end is the last word.
  const auto ended = [&messages] {
    // Each poll goes through all messages from the start, so none can slip by between two looks.
    for (const auto& arguments : messages) {
      const auto message = arguments.at(0).value<Message>();
      // Compared with the full text: if the wording of the final message changes, this wait runs
      // into its limit.
      if (message.message == QStringLiteral("Analysis complete.")) return true;
      // An error ends the wait as well, except one whose text ends in "native runner.", after
      // which the run is still awaited.
      if (message.type == MessageType::error && !message.message.endsWith(QStringLiteral("native runner.")))
        return true;
    }
    return false;
  };
  if (!testing::wait_for(ended, 120000)) {
    std::fprintf(stderr, "the analysis did not finish\n");
    return 1;
  }
  QTest::qWait(500);
  interface->messages()->resize(420, 240);
  ok = save_side_by_side(&window, interface->messages(), out, QStringLiteral("analysis_messages")) && ok;
  interface->messages()->close();

  // A script-made Asset: how it was made above its data, and the full record.
  project->clear_all_selections();
  project->select_asset(copy + QStringLiteral("/site-north"), copy + QStringLiteral("/site-north/summary"));
  ProvenanceLine* made = interface->assetPreview()->preview()->provenance();
  // The line appears only once the record of the Asset is there, so its visibility is the sign
  // that the picture can be taken.
  testing::wait_for([made] { return made->isVisible(); }, 10000);
  QTest::qWait(300);
  ok = save(&window, out, QStringLiteral("asset_provenance")) && ok;
  // A null result means no window to take, and the picture is then left out.
  if (QWidget* record = made->showDetails()) {
    ok = save(record, out, QStringLiteral("asset_provenance_record")) && ok;
    record->close();
  }
#endif
  // 0 only when each picture that was tried was saved. The early returns above end the program
  // with 1 and skip the pictures after them.
  return ok ? 0 : 1;
}
