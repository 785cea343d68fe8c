/*
 * Lays out the help window from top to bottom: a heading, the searchable guide, two picture links
 * and the close row. The resource folder serves the link pictures only, and the guide takes
 * nothing from it.
 */
#include "desktop/components/help/help_dialog.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "desktop/components/help/close_button.hpp"
#include "desktop/components/help/user_guide.hpp"
#include "desktop/lib/app_resources.hpp"
#include "desktop/lib/css_class.hpp"

namespace dorv::desktop {

namespace {

// A picture above a link, both centred.
void add_link_block(QBoxLayout* layout, const QString& resources, const QString& picture, const QString& url,
                    const QString& text) {
  // The labels have no parent here. They get the dialog as parent once the row of links joins its
  // layout, and are freed with it.
  auto* image = new QLabel;
  image->setPixmap(resource_picture(resources, picture, 48));
  image->setAlignment(Qt::AlignCenter);
  auto* block = new QVBoxLayout;
  // Both place markers are filled in one call, so a percent sign in the address is not read as a
  // marker. The text goes in as HTML and must already be valid as such.
  auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(url, text));
  link->setTextFormat(Qt::RichText);
  link->setOpenExternalLinks(true);
  link->setAlignment(Qt::AlignCenter);
  block->addWidget(image, 0, Qt::AlignHCenter);
  block->addWidget(link, 0, Qt::AlignHCenter);
  layout->addLayout(block);
}

}  // namespace

HelpDialog::HelpDialog(QWidget* parent, const QString& resources) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Dorv Desktop | Help"));
  setGeometry(200, 20, 820, 720);
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(QStringLiteral("Help"));
  setCssClass(heading, QStringLiteral("chapter-title"));
  heading->setAlignment(Qt::AlignCenter);
  layout->addWidget(heading);
  // The guide is built in; the links below need a network.
  guide_ = new UserGuide;
  // The stretch of 1 gives the guide the spare height.
  layout->addWidget(guide_, 1);
  auto* links = new QHBoxLayout;
  add_link_block(links, resources, QStringLiteral("rtd_logo-small.png"), QString::fromLatin1(kDocumentationUrl),
                 QStringLiteral("Read the Docs"));
  add_link_block(links, resources, QStringLiteral("slack_logo.png"), QString::fromLatin1(kCommunityUrl),
                 QStringLiteral("Join our community on Slack"));
  layout->addLayout(links);
  add_close_button(this, layout);
}

}  // namespace dorv::desktop
