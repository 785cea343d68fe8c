/*
 * Stacks two picture-and-link blocks under a heading, with the Close button at the bottom. Both
 * blocks come from add_link_block(), which the constructor calls with a picture name, an address
 * from the header and the link text.
 */
#include "desktop/components/help/help_dialog.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include "desktop/components/help/close_button.hpp"
#include "desktop/lib/app_resources.hpp"
#include "desktop/lib/css_class.hpp"

namespace dorv::desktop {

namespace {

// A picture above a link, both centred.
void add_link_block(QVBoxLayout* layout, const QString& resources, const QString& picture, const QString& url,
                    const QString& text) {
  auto* image = new QLabel;
  image->setPixmap(resource_picture(resources, picture, 128));
  image->setAlignment(Qt::AlignCenter);
  // Both values go in through one arg() call, so a percent escape such as "%20" in the address is
  // not taken for a place marker. The text is inserted as HTML.
  auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(url, text));
  link->setTextFormat(Qt::RichText);
  // Without this a click would only emit linkActivated, and no browser would open.
  link->setOpenExternalLinks(true);
  link->setAlignment(Qt::AlignCenter);
  layout->addWidget(image, 0, Qt::AlignHCenter);
  layout->addWidget(link, 0, Qt::AlignHCenter);
}

}  // namespace

HelpDialog::HelpDialog(QWidget* parent, const QString& resources) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Dorv Desktop | Help"));
  setGeometry(200, 20, 400, 600);
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(QStringLiteral("Help"));
  setCssClass(heading, QStringLiteral("chapter-title"));
  heading->setAlignment(Qt::AlignCenter);
  layout->addWidget(heading);
  layout->addSpacing(30);
  add_link_block(layout, resources, QStringLiteral("rtd_logo-small.png"), QString::fromLatin1(kDocumentationUrl),
                 QStringLiteral("Read the Docs"));
  layout->addSpacing(30);
  add_link_block(layout, resources, QStringLiteral("slack_logo.png"), QString::fromLatin1(kCommunityUrl),
                 QStringLiteral("Join our community on Slack"));
  layout->addStretch(1);
  add_close_button(this, layout);
}

}  // namespace dorv::desktop
