#include "desktop/forms/form_dialog.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/lib/css_class.hpp"

namespace dorv::desktop {

FormDialog::FormDialog(QWidget* parent) : QDialog(parent) {
  auto* main = new QVBoxLayout(this);
  form_ = new QVBoxLayout;
  main->addLayout(form_);
  error_ = new QLabel;
  error_->setWordWrap(true);
  error_->setTextFormat(Qt::PlainText);
  error_->setStyleSheet(QStringLiteral("color: #bf212f"));
  error_->hide();
  main->addWidget(error_);
  main->addSpacing(10);
  auto* commands = new QHBoxLayout;
  cancel_ = new QPushButton(tr("Cancel"));
  setCssClass(cancel_, QStringLiteral("btn-cancel"));
  cancel_->setAutoDefault(false);
  submit_ = new QPushButton(tr("Submit"));
  setCssClass(submit_, QStringLiteral("btn-submit"));
  submit_->setDefault(true);
  commands->addWidget(cancel_);
  commands->addWidget(submit_);
  main->addLayout(commands);
  connect(submit_, &QPushButton::clicked, this, &FormDialog::submit);
  connect(cancel_, &QPushButton::clicked, this, &FormDialog::cancel);
}

QString FormDialog::errorText() const { return error_->isHidden() ? QString() : error_->text(); }

void FormDialog::submit() {
  try {
    (void)value();
  } catch (const std::exception& error) {
    error_->setText(QString::fromStdString(error.what()));
    error_->show();
    return;
  }
  error_->hide();
  accept();
}

void FormDialog::cancel() { reject(); }

}  // namespace dorv::desktop
