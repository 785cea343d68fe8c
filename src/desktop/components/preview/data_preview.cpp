#include "desktop/components/preview/data_preview.hpp"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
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
#include <QTreeWidget>
#include <QVBoxLayout>
#include <atomic>

#include "controller/paths.hpp"
#include "core/errors.hpp"
#include "core/paths.hpp"
#include "desktop/components/preview/data_tree_view.hpp"
#include "desktop/components/preview/image_pages_view.hpp"
#include "desktop/components/preview/plot_widget.hpp"
#include "desktop/components/preview/preview_table_model.hpp"
#include "desktop/components/run/log_viewer.hpp"
#include "desktop/lib/background_pool.hpp"
#include "desktop/lib/message.hpp"
#include "format/names.hpp"
#include "format/object_file.hpp"

namespace dorv::desktop {

FittedImage::FittedImage(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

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
  if (fitted.width() > natural_.width()) fitted = natural_;
  const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
  // Scaled once per size, not on every repaint.
  if (scaled_.size() != fitted) {
    scaled_ =
        picture_.size() == fitted ? picture_ : picture_.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  painter.drawPixmap(target.topLeft(), scaled_);
}

struct DataPreview::Shared {
  std::atomic<int> generation{0};
  std::atomic<int> running{0};
};

DataPreview::DataPreview(QWidget* parent, PreviewLimits limits)
    : QWidget(parent), shared_(std::make_shared<Shared>()), limits_(limits), header_(new QLabel(this)),
      pages_(new QStackedWidget(this)), notice_(new QLabel), table_page_(new QSplitter(Qt::Vertical)),
      table_(new QTableView), table_model_(new PreviewTableModel(this)), x_(new QComboBox), y_(new QComboBox),
      style_(new QComboBox), plot_(new PlotWidget), image_(new FittedImage), json_(new QTreeWidget),
      text_(new QPlainTextEdit), markdown_(new QTextBrowser), data_tree_(new DataTreeView),
      image_pages_(new ImagePagesView(nullptr, limits.data)), empty_text_(new QTextDocument(this)),
      empty_markdown_(new QTextDocument(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  header_->setTextFormat(Qt::PlainText);
  header_->setWordWrap(true);
  layout->addWidget(header_);
  layout->addWidget(pages_, 1);

  notice_->setTextFormat(Qt::PlainText);
  notice_->setWordWrap(true);
  notice_->setAlignment(Qt::AlignCenter);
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
  plot_layout->addLayout(choices);
  plot_layout->addWidget(plot_, 1);
  table_page_->addWidget(plot_box);
  // The rows come first.
  table_page_->setStretchFactor(0, 3);
  table_page_->setStretchFactor(1, 2);
  pages_->insertWidget(table_page, table_page_);
  pages_->insertWidget(image_page, image_);
  json_->setHeaderLabels({QStringLiteral("Key"), QStringLiteral("Value")});
  pages_->insertWidget(json_page, json_);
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
  connect(style_, &QComboBox::currentIndexChanged, this,
          [this](int index) { plot_->setStyle(index == 1 ? PlotWidget::Style::line : PlotWidget::Style::scatter); });
  setFile({});
}

DataPreview::~DataPreview() { ++shared_->generation; }

bool DataPreview::loading() const { return shared_->running > 0; }

void DataPreview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A wide, low preview (below an editor) puts the plot beside the rows.
  table_page_->setOrientation(event->size().width() > 3 * event->size().height() / 2 ? Qt::Horizontal : Qt::Vertical);
}

void DataPreview::setResource(const std::optional<QString>& resource, const QString& root) {
  if (!resource) return setFile({});
  QString folder = *resource;
  if (QFileInfo(folder).fileName() == QLatin1String(format::asset_file_name)) folder = QFileInfo(folder).path();
  const QString object = QDir(folder).filePath(QLatin1String(format::asset_file_name));
  if (!QFileInfo(object).isFile()) return setFile({});
  try {
    const core::Json stored = format::read_object_file(core::path_from_utf8(object.toStdString()));
    const core::Json file = stored.is_object() ? stored.value("file", core::Json(nullptr)) : core::Json(nullptr);
    if (!file.is_string() || file.get<std::string>().empty()) {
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
  const int generation = ++shared_->generation;
  // The views let go of the documents before `content_` does.
  text_->setDocument(empty_text_);
  markdown_->setDocument(empty_markdown_);
  json_->clear();
  image_->setImage({});
  data_tree_->setContent(nullptr);
  image_pages_->setContent(nullptr, {});
  content_ = PreviewContent();
  table_model_->set_table(nullptr);
  pages_->setCurrentIndex(notice_page);
  if (path.isEmpty()) {
    header_->clear();
    notice_->setText(QStringLiteral("Select an Asset to see its data."));
    return;
  }
  header_->setText(QFileInfo(path).fileName());
  notice_->setText(QStringLiteral("Reading..."));
  ++shared_->running;
  QPointer<DataPreview> self(this);
  std::shared_ptr<Shared> shared = shared_;
  const PreviewLimits limits = limits_;
  background_pool(Background::preview).start([self, shared, generation, path, limits] {
    // Another file was chosen before this one's turn came.
    if (generation != shared->generation) {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [shared] { --shared->running; }, Qt::QueuedConnection);
      return;
    }
    PreviewContent content = read_preview(path, limits);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, shared, generation, content = std::move(content)] {
          --shared->running;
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
    QTreeWidgetItem* parent = node.parent < 0 ? top : items[std::size_t(node.parent)];
    items.push_back(new QTreeWidgetItem(parent, {node.key, node.value}));
  }
}

}  // namespace

void DataPreview::show_content(const PreviewContent& content) {
  content_ = content;
  QString header = QFileInfo(content.path).fileName() + QStringLiteral(" (") + size_text(content.size) + ')';
  switch (content.kind) {
    case PreviewContent::Kind::none:
      notice_->setText(content.notice);
      pages_->setCurrentIndex(notice_page);
      break;
    case PreviewContent::Kind::table:
      show_table(content.table);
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
  const int columns = int(table.header.size());
  table_model_->set_table(std::make_shared<const PreviewTable>(table));
  table_->resizeColumnsToContents();
  // The numeric columns, for the plot; the row number stands in for a missing x.
  const QSignalBlocker block_x(x_), block_y(y_);
  x_->clear();
  y_->clear();
  x_->addItem(QStringLiteral("row number"), -1);
  for (int c = 0; c < columns && c < int(table.types.size()); ++c) {
    if (table.types[c] == ColumnType::integer || table.types[c] == ColumnType::number) {
      x_->addItem(table.header[c], c);
      y_->addItem(table.header[c], c);
    }
  }
  if (x_->count() > 2 && y_->count() > 1) {
    x_->setCurrentIndex(1);
    y_->setCurrentIndex(1);
  }
  update_plot();
}

void DataPreview::update_plot() {
  const int x_column = x_->currentData().isValid() ? x_->currentData().toInt() : -1;
  const int y_column = y_->currentData().isValid() ? y_->currentData().toInt() : -2;
  std::vector<QPointF> points;
  if (y_column >= 0) {
    const auto& rows = content_.table.rows;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const QStringList& row = rows[r];
      bool x_ok = true, y_ok = false;
      const double x = x_column < 0 ? double(r + 1) : (x_column < row.size() ? row[x_column].toDouble(&x_ok) : 0);
      const double y = y_column < row.size() ? row[y_column].toDouble(&y_ok) : 0;
      if (x_column >= 0 && x_column >= row.size()) x_ok = false;
      if (x_ok && y_ok) points.emplace_back(x, y);
    }
  }
  plot_->setData(std::move(points), x_->currentText(), y_->currentText());
}

}  // namespace dorv::desktop
