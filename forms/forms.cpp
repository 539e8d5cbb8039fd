/*
 * Turns the name of a picture into the path of a compiled-in SVG and renders it into a pixmap at
 * the screen's density. The existence check and the rendering take their path from one helper,
 * which registers the resources before the first lookup. Nothing is cached, so each call renders
 * the picture again. The windows' scroll box is set up here too.
 */
#include "forms/forms.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgRenderer>

// The resources of a static library must be registered by hand: nothing else refers to them, so
// the linker would otherwise leave them out.
static void registerFormsResources()
{
    // Q_INIT_RESOURCE must not be used inside a namespace, so this function stays global.
    Q_INIT_RESOURCE(forms);
}

namespace forms {

namespace {

QString resourcePath(const QString& name)
{
    // Runs the registration once, with the first path asked for; the comma expression only gives
    // the call a value to store.
    static const bool registered = (registerFormsResources(), true);
    (void)registered;
    return QStringLiteral(":/forms/pictures/") + name + QStringLiteral(".svg");
}

} // namespace

const QStringList& stageNames()
{
    static const QStringList names{QStringLiteral("reading"), QStringLiteral("sorting"),
                                   QStringLiteral("reports"), QStringLiteral("saving"),
                                   QStringLiteral("labels"),  QStringLiteral("sending")};
    return names;
}

QStringList pictureNames()
{
    QStringList names{QStringLiteral("banner"), QStringLiteral("mailboxes"), QStringLiteral("carton"),
                      QStringLiteral("help"), QStringLiteral("splash")};
    // Two pictures for each of the six stages make 5 + 2 * 6 = 17 names.
    for (const QString& stage : stageNames()) {
        names.append(QStringLiteral("stage-") + stage + QStringLiteral("-idle"));
        names.append(QStringLiteral("stage-") + stage + QStringLiteral("-active"));
    }
    return names;
}

bool hasPicture(const QString& name)
{
    return QFile::exists(resourcePath(name));
}

QPixmap picture(const QString& name, QSize size)
{
    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid() || size.isEmpty())
        return {};
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // Counted in physical pixels: 100 x 40 at a ratio of 1.5 is 150 x 60. The ratio must be set
    // before the painter starts, so that drawing into 100 x 40 fills the whole pixmap.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

QScrollArea* makeScrollBox(QWidget* parent)
{
    auto* box = new QScrollArea(parent);
    box->setFrameShape(QFrame::NoFrame);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    box->setWidgetResizable(false);
    box->viewport()->setAutoFillBackground(false);
    box->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: 11px; background: transparent; margin: 0; }"
                       "QScrollBar::handle:vertical { background: #8FA3AB; border-radius: 4px; min-height: 40px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    return box;
}

} // namespace forms
