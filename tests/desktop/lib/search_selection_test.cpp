// Selecting by search criteria on a small project on disk: the four
// operations with and without a kind filter, an invalid regular expression,
// and pooled resources that cannot be read.
#include <QDir>
#include <QSettings>
#include <QTest>
#include <map>

#include "controller/parser/dorv_parser.hpp"
#include "core/json.hpp"
#include "desktop/lib/search_selection.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;
using dorv::controller::MatchCriteria;
using dorv::controller::MatchMap;
using dorv::controller::Resource;
using dorv::controller::ResourceSearchCriteria;
using dorv::desktop::SelectionOperation;
using dorv::core::Json;

namespace {

// root > exp_1 (Asset exp_asset, tags a), exp_10 (Asset y1), other.
void write_project(const testing::TempFolder& folder) {
  folder.write("_container.json", R"({"name": "root", "tags": ["lab"]})");
  // exp_1 is also the start of exp_10, which tells a whole-name match from a partial one. Its tags
  // and metadata hold all that exp_10 has and one more, which tells "contains" from "equals".
  folder.write("exp_1/_container.json", R"({"name": "exp_1", "tags": ["a", "b"], "metadata": {"mass": 5, "t": 3}})");
  // The data file d.csv is never written: a search needs only the JSON files, and the tests expect
  // no message about it.
  folder.write("exp_1/exp_asset/_asset.json", R"({"name": "exp_asset", "tags": ["a"], "file": "d.csv"})");
  folder.write("exp_10/_container.json", R"({"name": "exp_10", "tags": ["b"], "metadata": {"mass": 4}})");
  // The folder is y but the name is y1, so matching by folder name instead of by the name in the
  // JSON would show.
  folder.write("exp_10/y/_asset.json", R"({"name": "y1", "file": "d.csv"})");
  folder.write("other/_container.json", R"({"name": "other"})");
}

// A selection kept as the view keeps it, changed only through the target.
class FakeSelection : public SelectionTarget {
 public:
  // Open to the tests, which set the starting selection here, hand it to the search and read the
  // result from it.
  ResourceIds ids;

  void select_container(const QString& id) override {
    // Selecting twice keeps one entry, so the comparisons by name see no duplicates.
    if (std::find(ids.containers.begin(), ids.containers.end(), id) == ids.containers.end())
      ids.containers.push_back(id);
  }
  void deselect_container(const QString& id) override { std::erase(ids.containers, id); }
  void clear_container_selection() override { ids.containers.clear(); }
  void select_asset(const QString& container, const QString& asset) override {
    auto& list = assets_of(container);
    if (std::find(list.begin(), list.end(), asset) == list.end()) list.push_back(asset);
  }
  void deselect_asset(const QString& container, const QString& asset) override {
    std::erase(assets_of(container), asset);
  }
  void clear_asset_selection() override {
    // The lists are emptied but their Containers' entries stay, so an entry here does not mean
    // that anything is selected.
    for (auto& [container, list] : ids.assets) list.clear();
  }

 private:
  // Finds the list of a Container, adding an empty one if there is none, also when the caller only
  // wants to deselect. The reference points into a vector and is good only until the next entry is
  // added, so callers use it at once.
  std::vector<QString>& assets_of(const QString& container) {
    for (auto& [id, list] : ids.assets) {
      if (id == container) return list;
    }
    return ids.assets.emplace_back(container, std::vector<QString>()).second;
  }
};

// A fresh project on disk with its ids, made anew for each data row so that a test may damage its
// files. Tests speak in short names; ids() and names() translate to and from the ids, which are
// paths in the temporary folder.
struct Project {
  testing::TempFolder folder;
  ResourceIds all;
  std::map<QString, QString> id_of;         // name -> id
  std::map<QString, QString> container_of;  // Asset name -> its Container's id

  Project() {
    write_project(folder);
    // The parsed tree is needed only in this constructor: what stays is a list of ids, and a later
    // change on disk does not alter it.
    const auto root = dorv::controller::DorvParser::parse_as_project(folder.path().toStdString());
    all = project_resources(*root);
    // A Container is known here by its folder's name, the last part of its id. Assets are entered
    // by hand below, since y1 differs from its folder.
    for (const QString& id : all.containers) id_of[QDir(id).dirName()] = id;
    // The temporary folder's own name means nothing to a reader.
    id_of.erase(QDir(all.containers.front()).dirName());
    // Relies on project_resources listing the root first.
    id_of["root"] = all.containers.front();
    id_of["exp_asset"] = folder.file("exp_1/exp_asset");
    id_of["y1"] = folder.file("exp_10/y");
    container_of["exp_asset"] = id_of["exp_1"];
    container_of["y1"] = id_of["exp_10"];
  }

  // Names to ids; Asset names go under their Containers.
  ResourceIds ids(const QStringList& names) {
    FakeSelection selection;
    for (const QString& name : names) {
      // Only Assets have an entry in container_of, which is how the two kinds are told apart.
      // Names must be ones the constructor entered: operator[] would add an empty id for an
      // unknown one.
      if (container_of.count(name)) {
        selection.select_asset(container_of[name], id_of[name]);
      } else {
        selection.select_container(id_of[name]);
      }
    }
    return selection.ids;
  }

  QStringList names(const ResourceIds& ids) {
    QStringList out;
    auto name_of = [&](const QString& id) {
      // The map runs from name to id, so the way back is a search through it. An unknown id is
      // returned as it is and shows up in the failed comparison.
      for (const auto& [name, known] : id_of) {
        if (known == id) return name;
      }
      return id;
    };
    for (const QString& id : ids.containers) out << name_of(id);
    for (const QString& id : ids.asset_ids()) out << name_of(id);
    return out;
  }
};

// The tree lists children in the order the folder gives them: compare as sets.
QStringList sorted(QStringList names) {
  names.sort();
  return names;
}

// The string is used as a regular expression on the name, so ".*" matches every resource.
MatchMap by_name(const QString& reference) { return {{"name", Json(reference.toStdString())}}; }

}  // namespace

Q_DECLARE_METATYPE(SelectionOperation)
Q_DECLARE_METATYPE(std::optional<Resource>)

class SearchSelectionTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  void operations_data() {
    QTest::addColumn<SelectionOperation>("operation");
    QTest::addColumn<std::optional<Resource>>("filter");
    QTest::addColumn<QString>("name");  // the name criterion
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    // An empty filter means both kinds.
    const std::optional<Resource> all;
    const std::optional<Resource> containers = Resource::container;
    const std::optional<Resource> assets = Resource::asset;
    // Select replaces the selection: other and y1 go because their names do not match, and
    // exp_asset comes in because Assets are searched too.
    QTest::newRow("select both kinds") << SelectionOperation::select << all << "exp_.*" << QStringList{"other", "y1"}
                                       << QStringList{"exp_1", "exp_10", "exp_asset"};
    // The expression must match the whole name, or exp_10 would be selected as well.
    QTest::newRow("select plain word is exact")
        << SelectionOperation::select << all << "exp_1" << QStringList{} << QStringList{"exp_1"};
    // The filter limits what can match, not what is cleared: y1 is dropped though no Asset was
    // searched.
    QTest::newRow("select Containers drops Assets") << SelectionOperation::select << containers << "exp_.*"
                                                    << QStringList{"other", "y1"} << QStringList{"exp_1", "exp_10"};
    QTest::newRow("select Assets drops Containers")
        << SelectionOperation::select << assets << "exp_.*" << QStringList{"other", "y1"} << QStringList{"exp_asset"};
    QTest::newRow("union keeps the rest") << SelectionOperation::union_ << all << "other" << QStringList{"exp_1", "y1"}
                                          << QStringList{"exp_1", "other", "y1"};
    // The expression would match every Container too, but the filter keeps them out; exp_1 stays
    // only because union removes nothing.
    QTest::newRow("union with Assets filter") << SelectionOperation::union_ << assets << ".*" << QStringList{"exp_1"}
                                              << QStringList{"exp_1", "exp_asset", "y1"};
    QTest::newRow("subtract") << SelectionOperation::subtract << all << "exp_1" << QStringList{"exp_1", "exp_10", "y1"}
                              << QStringList{"exp_10", "y1"};
    // Only matches are removed, and with this filter no Asset is a match, so exp_asset stays
    // although ".*" fits its name.
    QTest::newRow("subtract with Containers filter keeps Assets")
        << SelectionOperation::subtract << containers << ".*" << QStringList{"exp_1", "exp_asset"}
        << QStringList{"exp_asset"};
    QTest::newRow("subtract matching nothing")
        << SelectionOperation::subtract << all << "nothing" << QStringList{"exp_1", "y1"} << QStringList{"exp_1", "y1"};
    QTest::newRow("intersect") << SelectionOperation::intersect << all << "exp_.*"
                               << QStringList{"exp_1", "other", "exp_asset", "y1"} << QStringList{"exp_1", "exp_asset"};
    // exp_1 fits the expression but not the filter, so it is no match and falls out of the
    // intersection.
    QTest::newRow("intersect with Assets filter deselects Containers")
        << SelectionOperation::intersect << assets << "exp_.*" << QStringList{"exp_1", "exp_asset", "y1"}
        << QStringList{"exp_asset"};
    QTest::newRow("intersect with Containers filter deselects Assets")
        << SelectionOperation::intersect << containers << ".*" << QStringList{"exp_1", "exp_asset"}
        << QStringList{"exp_1"};
    QTest::newRow("intersect never adds")
        << SelectionOperation::intersect << all << "other" << QStringList{"exp_1"} << QStringList{};
  }
  void operations() {
    QFETCH(SelectionOperation, operation);
    QFETCH(std::optional<Resource>, filter);
    QFETCH(QString, name);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    Project project;
    FakeSelection selection;
    selection.ids = project.ids(before);
    std::vector<Message> messages;
    // A value comes back when the search could run, even if nothing matched, as in the row
    // "subtract matching nothing".
    const bool done =
        search_and_select(operation, SearchFormValue{by_name(name), filter}, selection.ids, project.all, selection,
                          project.folder.path(), [&](const Message& message) { messages.push_back(message); })
            .has_value();
    QVERIFY(done);
    QVERIFY(messages.empty());
    QCOMPARE(sorted(project.names(selection.ids)), sorted(after));
  }

  // Tags and metadata criteria as the search form builds them.
  void criteriaKinds_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("reference");
    // The enum is not declared as a meta-type here, so it travels as an int and is cast back in
    // criteriaKinds().
    QTest::addColumn<int>("how");
    QTest::addColumn<QStringList>("expected");
    // exp_1 has the tags a and b, exp_10 has b alone: both contain ["b"], but only exp_10 equals
    // it in the next row.
    QTest::newRow("tags contains") << "tags"
                                   << R"(["b"])" << int(MatchCriteria::contains) << QStringList{"exp_1", "exp_10"};
    QTest::newRow("tags equals") << "tags"
                                 << R"(["b"])" << int(MatchCriteria::equals) << QStringList{"exp_10"};
    // The value counts along with the key: exp_10 has a mass too, but of 4. The extra key t of
    // exp_1 does no harm.
    QTest::newRow("metadata contains") << "metadata"
                                       << R"({"mass": 5})" << int(MatchCriteria::contains) << QStringList{"exp_1"};
    // Only the set of keys is compared, whatever the values; exp_1 also has t and so is not equal.
    QTest::newRow("metadata keys_equals") << "metadata"
                                          << R"(["mass"])" << int(MatchCriteria::keys_equals) << QStringList{"exp_10"};
    // Keys are regular expressions as well: "m.*" finds mass in both Containers.
    QTest::newRow("metadata keys_contains")
        << "metadata"
        << R"(["m.*"])" << int(MatchCriteria::keys_contains) << QStringList{"exp_1", "exp_10"};
  }
  void criteriaKinds() {
    QFETCH(QString, key);
    QFETCH(QString, reference);
    QFETCH(int, how);
    QFETCH(QStringList, expected);
    Project project;
    FakeSelection selection;
    MatchMap criteria{{key.toStdString(),
                       ResourceSearchCriteria(Json::parse(reference.toStdString()), static_cast<MatchCriteria>(how))}};
    QVERIFY(search_and_select(SelectionOperation::select, SearchFormValue{criteria, Resource::container}, {},
                              project.all, selection, project.folder.path(), [](const Message&) {}));
    QCOMPARE(sorted(project.names(selection.ids)), sorted(expected));
  }

  // The message names the field the expression came from.
  void invalidRegularExpressionChangesNothing_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("label");
    QTest::newRow("name") << "name"
                          << "Name";
    QTest::newRow("type") << "type"
                          << "Type";
  }
  void invalidRegularExpressionChangesNothing() {
    QFETCH(QString, field);
    QFETCH(QString, label);
    Project project;
    FakeSelection selection;
    selection.ids = project.ids({"exp_1", "y1"});
    std::vector<Message> messages;
    MatchMap criteria{{"name", Json("exp_.*")}, {field.toStdString(), Json("exp_(")}};
    const bool done = search_and_select(SelectionOperation::select, SearchFormValue{criteria, std::nullopt},
                                        selection.ids, project.all, selection, project.folder.path(),
                                        [&](const Message& message) { messages.push_back(message); })
                          .has_value();
    QVERIFY(!done);
    QCOMPARE(messages.size(), std::size_t(1));
    // The message carries the label a user sees, "Name", and not the key "name".
    const QString expected =
        QString("Invalid search criteria. A regular expression you tried to use was invalid. In \"%1\": ").arg(label);
    QVERIFY2(messages[0].message.startsWith(expected), qPrintable(messages[0].message));
    // Of the explanation after the prefix only one word is checked, the one for what is wrong with
    // "exp_(": its group is never closed.
    QVERIFY2(messages[0].message.contains("parenthesis"), qPrintable(messages[0].message));
    QCOMPARE(messages[0].type, MessageType::error);
    QVERIFY(messages[0].raw.has_value());
    // Compared unsorted, since the selection must be untouched. A select that had begun would have
    // cleared y1 first.
    QCOMPARE(project.names(selection.ids), (QStringList{"exp_1", "y1"}));
  }

  // One message per resource that cannot be read; the others are still searched.
  void unreadableResourcesAreReportedAndSkipped() {
    Project project;
    // Both kinds of damage come after Project has collected its ids, so the search is still asked
    // for the two resources and meets a file that does not parse and a folder that is gone.
    project.folder.write("exp_10/_container.json", "{not json");
    QVERIFY(QDir(project.folder.file("exp_1/exp_asset")).removeRecursively());
    FakeSelection selection;
    std::vector<Message> messages;
    QVERIFY(search_and_select(SelectionOperation::select, SearchFormValue{by_name(".*"), std::nullopt}, {}, project.all,
                              selection, project.folder.path(),
                              [&](const Message& message) { messages.push_back(message); }));
    // y1 is found although its Container exp_10 cannot be parsed: each Asset is read on its own.
    QCOMPARE(sorted(project.names(selection.ids)), sorted({"root", "exp_1", "other", "y1"}));
    QCOMPARE(messages.size(), std::size_t(2));
    QCOMPARE(messages[0].message, QString("Could not parse exp_10."));  // Containers are read first
    // Messages name a resource by its path relative to the project folder, not by the long
    // temporary path.
    QCOMPARE(messages[1].message,
             QString("An error occurred when loading %1.").arg(QDir::toNativeSeparators("exp_1/exp_asset")));
  }

  // What the search panel says it found.
  void matchSummary_data() {
    QTest::addColumn<int>("containers");
    QTest::addColumn<QList<int>>("assets");  // per Container
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing") << 0 << QList<int>{} << "No Container or Asset matched.";
    QTest::newRow("Containers listed without Assets") << 0 << QList<int>{0, 0} << "No Container or Asset matched.";
    QTest::newRow("one Container") << 1 << QList<int>{} << "1 Container matched.";
    QTest::newRow("Containers") << 3 << QList<int>{} << "3 Containers matched.";
    QTest::newRow("one Asset") << 0 << QList<int>{1} << "1 Asset matched.";
    // The count is summed over the Containers: 1 + 2 = 3.
    QTest::newRow("both") << 2 << QList<int>{1, 2} << "2 Containers and 3 Assets matched.";
  }
  void matchSummary() {
    QFETCH(int, containers);
    QFETCH(QList<int>, assets);
    QFETCH(QString, expected);
    ResourceIds matches;
    for (int i = 0; i < containers; ++i) matches.containers.push_back(QString("c%1").arg(i));
    for (int i = 0; i < assets.size(); ++i) {
      std::vector<QString> ids;
      for (int a = 0; a < assets[i]; ++a) ids.push_back(QString("a%1").arg(a));
      // These entries only say where the Assets are and add nothing to the Container count. Ids
      // start at a0 in each list, so the row "both" has a0 twice and still expects 3 Assets.
      matches.assets.emplace_back(QString("c%1").arg(i), ids);
    }
    QCOMPARE(match_summary(matches), expected);
  }

  // After a search that builds on the selection, the panel also says what is selected now.
  void searchSummary_data() {
    QTest::addColumn<SelectionOperation>("operation");
    QTest::addColumn<int>("selected_containers");
    QTest::addColumn<int>("selected_assets");
    QTest::addColumn<QString>("expected");
    // Five Containers are selected, but select adds no second sentence: after it the selection is
    // simply what matched.
    QTest::newRow("select says what matched") << SelectionOperation::select << 5 << 0 << "1 Container matched.";
    QTest::newRow("union") << SelectionOperation::union_ << 2 << 1
                           << "1 Container matched. 2 Containers and 1 Asset selected.";
    QTest::newRow("intersect") << SelectionOperation::intersect << 1 << 0
                               << "1 Container matched. 1 Container selected.";
    // With both counts at zero the sentence changes form instead of reading "0 Containers".
    QTest::newRow("subtract to nothing") << SelectionOperation::subtract << 0 << 0
                                         << "1 Container matched. Nothing is selected.";
  }
  void searchSummary() {
    QFETCH(SelectionOperation, operation);
    QFETCH(int, selected_containers);
    QFETCH(int, selected_assets);
    ResourceIds matches;
    // One match in every row keeps the first sentence the same, so the rows differ only in what
    // follows it.
    matches.containers.push_back("m");
    ResourceIds selection;
    for (int i = 0; i < selected_containers; ++i) selection.containers.push_back(QString("c%1").arg(i));
    std::vector<QString> assets;
    for (int i = 0; i < selected_assets; ++i) assets.push_back(QString("a%1").arg(i));
    // The entry is added even for zero Assets, so an empty list must not count as a selection.
    selection.assets.emplace_back("c0", assets);
    QTEST(search_summary(operation, matches, selection), "expected");
  }
};

QTEST_MAIN(SearchSelectionTest)
#include "search_selection_test.moc"
