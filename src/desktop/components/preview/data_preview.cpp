/*
 * Previews a data file on the page that suits its content: table with plot, image, JSON tree,
 * text, markdown, data tree or image pages. setResource finds an Asset's file and hands it to
 * setFile, which empties the views and starts a read on the background pool; the result comes back
 * to the GUI thread, where show_content fills one page. A table cut short is plotted from its
 * first rows, then again once a second job has read the file. Each request has a generation
 * number, and results of an older one are dropped.
 */
#include "desktop/components/preview/data_preview.hpp"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QTextDocument>
#include <QThreadPool>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "controller/paths.hpp"
#include "core/errors.hpp"
#include "core/paths.hpp"
#include "desktop/components/preview/data_tree_view.hpp"
#include "desktop/components/preview/image_pages_view.hpp"
#include "desktop/components/preview/plot_widget.hpp"
#include "desktop/components/preview/preview_table_model.hpp"
#include "desktop/components/preview/provenance_line.hpp"
#include "desktop/components/run/log_viewer.hpp"
#include "desktop/lib/background_pool.hpp"
#include "desktop/lib/message.hpp"
#include "desktop/lib/plot_data.hpp"
#include "format/names.hpp"
#include "format/object_file.hpp"

namespace dorv::desktop {

FittedImage::FittedImage(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// `size` is the size to lay the picture out by, which may differ from the pixels in `image`; an
// invalid one means the image's own. scaled_ must be cleared, or a new picture with the same
// fitted size would be painted as the old one.
void FittedImage::setImage(const QImage& image, QSize size) {
  picture_ = QPixmap::fromImage(image);
  scaled_ = QPixmap();
  natural_ = size.isValid() ? size : image.size();
  update();
}

void FittedImage::paintEvent(QPaintEvent*) {
  if (picture_.isNull() || natural_.isEmpty()) return;
  QPainter painter(this);
  // Scaled down to fit, never up past its own size.
  QSize fitted = natural_.scaled(size(), Qt::KeepAspectRatio);
  // The aspect ratio is kept, so testing the width is enough. A 400 x 200 picture in a 200 x 200
  // widget becomes 200 x 100 at (0, 50); in a 1000 x 1000 widget it would grow to 1000 x 500, so
  // it stays 400 x 200 at (300, 400).
  if (fitted.width() > natural_.width()) fitted = natural_;
  const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
  // Scaled once per size, not on every repaint.
  if (scaled_.size() != fitted) {
    scaled_ =
        picture_.size() == fitted ? picture_ : picture_.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  painter.drawPixmap(target.topLeft(), scaled_);
}

// Held by the widget and by each job through a shared_ptr, so a job can still use it after the
// widget is gone. `generation` is the number of the latest request and is atomic because workers
// compare it while the GUI thread raises it. `running` counts jobs whose final call on the GUI
// thread is still to come.
struct DataPreview::Shared {
  std::atomic<int> generation{0};
  std::atomic<int> running{0};
};

DataPreview::DataPreview(QWidget* parent, PreviewLimits limits)
    : QWidget(parent), shared_(std::make_shared<Shared>()), limits_(limits), header_(new QLabel(this)),
      pages_(new QStackedWidget(this)), notice_(new QLabel), table_page_(new QSplitter(Qt::Vertical)),
      table_(new QTableView), table_model_(new PreviewTableModel(this)), x_(new QComboBox), y_(new QComboBox),
      style_(new QComboBox), more_y_(new QToolButton), more_y_menu_(new QMenu(this)), save_image_(new QToolButton),
      plot_note_(new QLabel), plot_(new PlotWidget), image_(new FittedImage), json_(new QTreeWidget),
      text_(new QPlainTextEdit), markdown_(new QTextBrowser), data_tree_(new DataTreeView),
      image_pages_(new ImagePagesView(nullptr, limits.data)), empty_text_(new QTextDocument(this)),
      empty_markdown_(new QTextDocument(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  header_->setTextFormat(Qt::PlainText);
  header_->setWordWrap(true);
  layout->addWidget(header_);
  provenance_ = new ProvenanceLine(this);
  layout->addWidget(provenance_);
  layout->addWidget(pages_, 1);
  connect(provenance_, &ProvenanceLine::selectRequested, this, &DataPreview::selectRequested);

  notice_->setTextFormat(Qt::PlainText);
  notice_->setWordWrap(true);
  notice_->setAlignment(Qt::AlignCenter);
  // The same constants later go to setCurrentIndex. insertWidget appends when the index is past
  // the end, so the pages have to go in by ascending constant for each to land on its own index.
  pages_->insertWidget(notice_page, notice_);

  table_->setModel(table_model_);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft);
  // Column widths from a few rows: a wide file measures quickly.
  table_->horizontalHeader()->setResizeContentsPrecision(20);
  table_->horizontalHeader()->setMaximumSectionSize(400);
  table_page_->addWidget(table_);
  auto* plot_box = new QWidget;
  auto* plot_layout = new QVBoxLayout(plot_box);
  plot_layout->setContentsMargins(0, 0, 0, 0);
  auto* choices = new QHBoxLayout;
  choices->addWidget(new QLabel(QStringLiteral("Plot")));
  choices->addWidget(y_, 1);
  choices->addWidget(new QLabel(QStringLiteral("against")));
  choices->addWidget(x_, 1);
  style_->addItems({QStringLiteral("Scatter"), QStringLiteral("Line")});
  choices->addWidget(style_);
  more_y_->setText(QStringLiteral("More y"));
  more_y_->setToolTip(QStringLiteral("Plot more columns beside the first"));
  more_y_->setMenu(more_y_menu_);
  more_y_->setPopupMode(QToolButton::InstantPopup);
  save_image_->setText(QStringLiteral("Save Image..."));
  save_image_->setToolTip(QStringLiteral("Save the plot as a PNG image or an SVG drawing"));
  plot_layout->addLayout(choices);
  plot_layout->addWidget(plot_, 1);
  // A second row, so the preview beside the editor asks for no more width.
  auto* below = new QHBoxLayout;
  plot_note_->setTextFormat(Qt::PlainText);
  // With an ignored width, a long note such as a saved path is cut off instead of widening the
  // preview.
  plot_note_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  below->addWidget(plot_note_, 1);
  below->addWidget(more_y_);
  below->addWidget(save_image_);
  plot_layout->addLayout(below);
  table_page_->addWidget(plot_box);
  // The rows come first.
  table_page_->setStretchFactor(0, 3);
  table_page_->setStretchFactor(1, 2);
  pages_->insertWidget(table_page, table_page_);
  pages_->insertWidget(image_page, image_);
  json_->setHeaderLabels({QStringLiteral("Key"), QStringLiteral("Value")});
  pages_->insertWidget(json_page, json_);
  // QPlainTextEdit accepts only a document whose layout is a QPlainTextDocumentLayout.
  empty_text_->setDocumentLayout(new QPlainTextDocumentLayout(empty_text_));
  text_->setDocument(empty_text_);
  text_->setReadOnly(true);
  pages_->insertWidget(text_page, text_);
  markdown_->setDocument(empty_markdown_);
  markdown_->setOpenExternalLinks(false);
  markdown_->setOpenLinks(false);
  pages_->insertWidget(markdown_page, markdown_);
  pages_->insertWidget(data_tree_page, data_tree_);
  pages_->insertWidget(image_pages_page, image_pages_);

  connect(x_, &QComboBox::currentIndexChanged, this, &DataPreview::update_plot);
  connect(y_, &QComboBox::currentIndexChanged, this, &DataPreview::update_plot);
  connect(save_image_, &QToolButton::clicked, plot_, [this] { plot_->saveImageAs(); });
  connect(plot_, &PlotWidget::imageSaved, plot_note_,
          [this](const QString& path) { plot_note_->setText(QStringLiteral("Saved %1").arg(path)); });
  connect(plot_, &PlotWidget::saveFailed, plot_note_, &QLabel::setText);
  connect(style_, &QComboBox::currentIndexChanged, this,
          [this](int index) { plot_->setStyle(index == 1 ? PlotWidget::Style::line : PlotWidget::Style::scatter); });
  setFile({});
}

// Makes the jobs still out stale: one that has not begun skips its read, and a full table read can
// stop early.
DataPreview::~DataPreview() { ++shared_->generation; }

bool DataPreview::loading() const { return shared_->running > 0; }

// The plot goes beside the rows when the width is more than one and a half times the height: at
// 800 x 500 the limit is 750, so they sit side by side; at 700 x 500 they are stacked.
void DataPreview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A wide, low preview (below an editor) puts the plot beside the rows.
  table_page_->setOrientation(event->size().width() > 3 * event->size().height() / 2 ? Qt::Horizontal : Qt::Vertical);
}

// show_resource ends in setFile, which clears the provenance line unless in_resource_ is set; the
// line is then set once, below. `resource` may be the Asset's folder or the object file inside it,
// and both are reduced to the folder.
void DataPreview::setResource(const std::optional<QString>& resource, const QString& root) {
  // The line stays while the same Asset is read again (a reload), so the preview does not jump.
  in_resource_ = true;
  show_resource(resource, root);
  in_resource_ = false;
  QString folder = resource.value_or(QString());
  if (QFileInfo(folder).fileName() == QLatin1String(format::asset_file_name)) folder = QFileInfo(folder).path();
  const bool asset =
      !folder.isEmpty() && QFileInfo(QDir(folder).filePath(QLatin1String(format::asset_file_name))).isFile();
  provenance_->setAsset(asset ? folder : QString());
}

void DataPreview::show_resource(const std::optional<QString>& resource, const QString& root) {
  if (!resource) return setFile({});
  QString folder = *resource;
  if (QFileInfo(folder).fileName() == QLatin1String(format::asset_file_name)) folder = QFileInfo(folder).path();
  const QString object = QDir(folder).filePath(QLatin1String(format::asset_file_name));
  if (!QFileInfo(object).isFile()) return setFile({});
  try {
    const core::Json stored = format::read_object_file(core::path_from_utf8(object.toStdString()));
    // A document that is no object, or has no "file" entry, is treated like a null entry and gets
    // the notice below.
    const core::Json file = stored.is_object() ? stored.value("file", core::Json(nullptr)) : core::Json(nullptr);
    if (!file.is_string() || file.get<std::string>().empty()) {
      // setFile writes its own notice, so the special text has to come after it.
      setFile({});
      notice_->setText(QStringLiteral("The Asset names no data file."));
      return;
    }
    setFile(QString::fromStdString(
        controller::absolute_file_path(file.get<std::string>(), folder.toStdString(), root.toStdString())));
  } catch (const std::exception& error) {
    setFile({});
    notice_->setText(QStringLiteral("Cannot read the Asset %1: %2").arg(object, error_text(error)));
  }
}

void DataPreview::setFile(const QString& path) {
  file_ = path;
  if (!in_resource_) provenance_->setAsset({});
  // From here on, jobs started for an earlier file are stale, also when the new path is empty and
  // no job follows.
  const int generation = ++shared_->generation;
  // The views let go of the documents before `content_` does.
  text_->setDocument(empty_text_);
  markdown_->setDocument(empty_markdown_);
  json_->clear();
  image_->setImage({});
  data_tree_->setContent(nullptr);
  image_pages_->setContent(nullptr, {});
  content_ = PreviewContent();
  plot_source_.reset();
  table_model_->set_table(nullptr);
  pages_->setCurrentIndex(notice_page);
  if (path.isEmpty()) {
    header_->clear();
    notice_->setText(QStringLiteral("Select an Asset to see its data."));
    return;
  }
  header_->setText(QFileInfo(path).fileName());
  notice_->setText(QStringLiteral("Reading..."));
  // Raised before the job is queued, so loading() is true from the moment setFile returns. Every
  // way out of the job has to lower it exactly once.
  ++shared_->running;
  QPointer<DataPreview> self(this);
  std::shared_ptr<Shared> shared = shared_;
  const PreviewLimits limits = limits_;
  // The job works on copies and touches no member of the widget, which may be destroyed while it
  // runs. `self` is only passed through and tested on the GUI thread.
  background_pool(Background::preview).start([self, shared, generation, path, limits] {
    // Another file was chosen before this one's turn came.
    if (generation != shared->generation) {
      // Posted to the application object, not to the preview, so the count is lowered even when
      // the preview is gone.
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [shared] { --shared->running; }, Qt::QueuedConnection);
      return;
    }
    PreviewContent content = read_preview(path, limits);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, shared, generation, content = std::move(content)] {
          --shared->running;
          // setFile and the destructor run on this same thread, so the answer cannot change
          // between this test and show_content.
          if (self == nullptr || generation != shared->generation) return;
          self->show_content(content);
        },
        Qt::QueuedConnection);
  });
}

namespace {

// The tree's items from rows made on the worker: one item per row, no more.
void add_json_items(QTreeWidgetItem* top, const PreviewJson& json) {
  std::vector<QTreeWidgetItem*> items;
  items.reserve(json.nodes.size());
  for (const PreviewJson::Node& node : json.nodes) {
    // A node names its parent by its index in the list, and a negative index means the top item.
    // Parents must therefore come before their children: with parents -1, 0, 0 the first node goes
    // under the top and the next two under that first node.
    QTreeWidgetItem* parent = node.parent < 0 ? top : items[std::size_t(node.parent)];
    items.push_back(new QTreeWidgetItem(parent, {node.key, node.value}));
  }
}

}  // namespace

void DataPreview::show_content(const PreviewContent& content) {
  // Stored before anything is shown: show_table and update_plot read content_, and it keeps alive
  // the document that a text or markdown view is given below.
  content_ = content;
  QString header = QFileInfo(content.path).fileName() + QStringLiteral(" (") + size_text(content.size) + ')';
  switch (content.kind) {
    case PreviewContent::Kind::none:
      notice_->setText(content.notice);
      pages_->setCurrentIndex(notice_page);
      break;
    case PreviewContent::Kind::table:
      show_table(content.table);
      // One column and 20 rows that are the whole file give ": 1 column, first 20 rows (all)"; a
      // truncated table leaves out "(all)".
      header += QStringLiteral(": %1 column%2, first %3 rows%4")
                    .arg(content.table.header.size())
                    .arg(content.table.header.size() == 1 ? "" : "s")
                    .arg(content.table.rows.size())
                    .arg(content.table.truncated ? QString() : QStringLiteral(" (all)"));
      if (content.table.columns > 0) header += QStringLiteral(" (of %1 columns)").arg(content.table.columns);
      pages_->setCurrentIndex(table_page);
      break;
    case PreviewContent::Kind::image:
    case PreviewContent::Kind::svg:
      image_->setImage(content.image, content.natural_size);
      header += QStringLiteral(": %1 x %2").arg(content.natural_size.width()).arg(content.natural_size.height());
      pages_->setCurrentIndex(image_page);
      break;
    case PreviewContent::Kind::json: {
      json_->clear();
      auto* top = new QTreeWidgetItem(json_, {QStringLiteral("(document)"), content.json.top});
      add_json_items(top, content.json);
      top->setExpanded(true);
      json_->resizeColumnToContents(0);
      if (content.json.left_out > 0) header += QStringLiteral(", %1 values not shown").arg(content.json.left_out);
      pages_->setCurrentIndex(json_page);
      break;
    }
    case PreviewContent::Kind::markdown:
      // Without a document the view keeps the empty one that setFile gave it.
      if (content.document) markdown_->setDocument(content.document.get());
      pages_->setCurrentIndex(markdown_page);
      break;
    case PreviewContent::Kind::data:
      header += QStringLiteral(": ") + content.data->format;
      if (content.data->left_out > 0) header += QStringLiteral(", %1 not listed").arg(content.data->left_out);
      if (!content.data->remark.isEmpty()) header += QStringLiteral(", ") + content.data->remark;
      if (content.data->form == DataContent::Form::pages) {
        header += QStringLiteral(", %1 page%2").arg(content.data->page_count).arg(content.data->page_count == 1 ? "" : "s");
        image_pages_->setContent(content.data, content.path);
        pages_->setCurrentIndex(image_pages_page);
      } else {
        data_tree_->setContent(content.data);
        pages_->setCurrentIndex(data_tree_page);
      }
      break;
    case PreviewContent::Kind::text:
      if (content.document) text_->setDocument(content.document.get());
      if (content.cut_lines > 0) {
        header += QStringLiteral(", %1 long line%2 cut").arg(content.cut_lines).arg(content.cut_lines == 1 ? "" : "s");
      }
      pages_->setCurrentIndex(text_page);
      break;
  }
  if (content.truncated && content.kind != PreviewContent::Kind::table) header += QStringLiteral(", first part shown");
  if (!content.remark.isEmpty()) header += QStringLiteral(", ") + content.remark;
  header_->setText(header);
  emit shown(content.path);
}

void DataPreview::show_table(const PreviewTable& table) {
  table_model_->set_table(std::make_shared<const PreviewTable>(table));
  table_->resizeColumnsToContents();
  // The table's rows plot at once; a longer file's every row follow from the pool.
  set_plot_source(std::make_shared<const PlotSource>(plot_source_from_rows(table.header, table.rows)));
  // Needs content_ to hold this file already, since path and suffix come from there. "csv" in any
  // case is split at commas, any other suffix at tabs.
  if (table.truncated) read_all_rows(QFileInfo(content_.path).suffix().toLower() == "csv" ? QChar(',') : QChar('\t'));
}

// Called twice for a truncated table: with the first rows, then with those read from the file.
// When the number of columns is unchanged, the user's choice of x, y and ticked columns is kept
// and the plot is only redrawn; otherwise the choices are built anew.
void DataPreview::set_plot_source(std::shared_ptr<const PlotSource> source) {
  const bool same_columns = plot_source_ && plot_source_->columns.size() == source->columns.size();
  plot_source_ = std::move(source);
  if (same_columns) return update_plot();
  // Any column with values is an x; the numbers are the ys; the row number stands in for a missing x.
  const QSignalBlocker block_x(x_), block_y(y_);
  // The blockers above keep these changes from running update_plot on half-filled boxes; it runs
  // once at the end instead. Each item carries its column's index as data, because columns without
  // values are left out and positions no longer match; -1 stands for the row number.
  x_->clear();
  y_->clear();
  more_y_menu_->clear();
  x_->addItem(QStringLiteral("row number"), -1);
  int first_time = -1;
  std::vector<int> numbers;
  for (int c = 0; c < int(plot_source_->columns.size()); ++c) {
    const PlotColumn& column = plot_source_->columns[std::size_t(c)];
    if (column.valid == 0) continue;
    x_->addItem(column.name, c);
    if (column.kind != AxisKind::number) {
      if (first_time < 0) first_time = c;
      continue;
    }
    numbers.push_back(c);
    y_->addItem(column.name, c);
    QAction* more = more_y_menu_->addAction(column.name);
    more->setCheckable(true);
    more->setData(c);
    connect(more, &QAction::toggled, this, &DataPreview::update_plot);
  }
  // Against time when there is a time; else the first two numbers.
  if (first_time >= 0) {
    // With the columns time, a, b the plot starts as a against time, since y_ selects its first
    // item by itself.
    x_->setCurrentIndex(x_->findData(first_time));
  } else if (numbers.size() > 1) {
    x_->setCurrentIndex(x_->findData(numbers.front()));
    // y_ lists numbers only, so item 1 is the second number: columns a and b start as b against a.
    // A single number column stays plotted against the row number.
    y_->setCurrentIndex(1);
  }
  more_y_->setEnabled(numbers.size() > 1);
  update_plot();
}

void DataPreview::read_all_rows(QChar delimiter) {
  ++shared_->running;
  plot_note_->setText(QStringLiteral("First %1 rows plotted; reading all rows...").arg(plot_source_->rows));
  QPointer<DataPreview> self(this);
  std::shared_ptr<Shared> shared = shared_;
  // Taken over and not raised, because this read belongs to the same file as the table shown;
  // choosing another file makes it stale.
  const int generation = shared_->generation;
  const QString path = content_.path;
  background_pool(Background::preview).start([self, shared, generation, path, delimiter] {
    std::shared_ptr<const PlotSource> source;
    // A stale job leaves `source` null and only lowers the count. The callback given to the reader
    // repeats the test, so a long read can be given up midway.
    if (generation == shared->generation) {
      source = std::make_shared<const PlotSource>(
          read_plot_source(path, delimiter, {}, [&] { return generation != shared->generation; }));
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, shared, generation, source = std::move(source)] {
          --shared->running;
          if (self == nullptr || source == nullptr || generation != shared->generation) return;
          // The plot of the first rows stays; only the note changes.
          if (!source->error.isEmpty()) return self->plot_note_->setText(source->error);
          self->set_plot_source(source);
        },
        Qt::QueuedConnection);
  });
}

void DataPreview::update_plot() {
  if (!plot_source_) return plot_->setSeries({}, {}, AxisKind::number);
  const PlotSource& source = *plot_source_;
  const int x_column = x_->currentData().isValid() ? x_->currentData().toInt() : -1;
  std::vector<int> y_columns;
  if (y_->currentData().isValid()) y_columns.push_back(y_->currentData().toInt());
  for (QAction* more : more_y_menu_->actions()) {
    const int c = more->data().toInt();
    // A column that is both chosen in y_ and ticked in the menu is drawn once.
    if (more->isChecked() && std::find(y_columns.begin(), y_columns.end(), c) == y_columns.end())
      y_columns.push_back(c);
  }
  // Null stands for the row number, which is then used as a plain number axis.
  const PlotColumn* x = x_column >= 0 ? &source.columns[std::size_t(x_column)] : nullptr;
  std::vector<PlotSeries> series;
  for (const int c : y_columns) {
    const PlotColumn& y = source.columns[std::size_t(c)];
    PlotSeries one{y.name, {}};
    one.points.reserve(std::size_t(y.valid));
    for (std::size_t r = 0; r < y.values.size(); ++r) {
      // Row numbers start at 1. NaN marks a cell without a value, and a point needs both: x {1,
      // NaN, 3} with y {10, 20, NaN} leaves only (1, 10). x is read at y's index, so all columns
      // of a source must be equally long.
      const double xv = x ? x->values[r] : double(r + 1);
      if (!std::isnan(xv) && !std::isnan(y.values[r])) one.points.emplace_back(xv, y.values[r]);
    }
    series.push_back(std::move(one));
  }
  plot_->setSeries(std::move(series), x_->currentText(), x ? x->kind : AxisKind::number, source.rows);
  // An empty path means the source was made from the table's rows. If that table is truncated,
  // neither branch writes, so the note from read_all_rows about the first rows, or its error,
  // survives a change of columns.
  if (source.path.isEmpty() && !content_.table.truncated) {
    plot_note_->setText(QStringLiteral("All %1 rows plotted").arg(source.rows));
  } else if (!source.path.isEmpty()) {
    plot_note_->setText(
        QStringLiteral("All %1 rows plotted%2")
            .arg(source.rows)
            .arg(source.truncated ? QStringLiteral(" (the file is longer: read up to the limit)") : QString()));
  }
}

}  // namespace dorv::desktop
