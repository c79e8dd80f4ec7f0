#include "library/MText.h"

#include "widgets/CoursePicture.h"
#include "widgets/RichText.h"

#include "library/Links.h"
#include "library/WContent.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QScroller>
#include <QScrollerProperties>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

MText::MText(QWidget* parent) : QTextBrowser(parent) {
    setFrameShape(QFrame::NoFrame);
    setLayoutDirection(Qt::RightToLeft);
    setContextMenuPolicy(Qt::ActionsContextMenu); // and no actions: no context menu at all
    // Links are the description's, any scheme; they go through the desktop's allow-list, and the
    // browser itself never follows one (that would load local files into the page).
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &MText::Anchor);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
    QScrollerProperties properties = QScroller::scroller(viewport())->scrollerProperties();
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootWhenScrollable));
    QScroller::scroller(viewport())->setScrollerProperties(properties);
    document()->setDefaultStyleSheet(QStringLiteral("pre {white-space: normal}"));
    document()->setDocumentMargin(20);
    // Every resize reformats the pictures; nobody undoes that, so keep no history of it.
    document()->setUndoRedoEnabled(false);
}

void MText::Show(const WText* text) {
    Show(text->name, text->text);
}

void MText::Show(const QString& title, const QString& html) {
    pictures.clear();
    // A line break right before a preformatted block or a picture would leave an empty line.
    static const QRegularExpression br(QStringLiteral("<br/?>\\s*<(pre|img)"));
    // The text and the title are the course's: past the bounds of rich text each shows as its plain
    // text. Its pictures need no more than the check loadResource makes, which also reads names
    // relative to the folder, as the course writes them.
    QString body = RichText::Bounded(html);
    body.replace(br, QStringLiteral("<\\1"));
    setHtml(QStringLiteral("<h2 style='text-align: center;'>") + RichText::Bounded(title) +
            QStringLiteral("</h2>") + body);
    // A screen reader names the page by the text's title.
    setAccessibleName(RichText::Plain(title));

    QTextDocument* doc = document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isImageFormat())
                pictures << fragment;
        }
    }

    QTextBlockFormat normal;
    normal.setLineHeight(125, QTextBlockFormat::ProportionalHeight);
    QTextCursor cursor(doc);
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(normal);

    QTextBlockFormat centred;
    centred.setTopMargin(5);
    centred.setBottomMargin(10);
    centred.setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    for (int i = 0; i < pictures.size(); ++i) {
        const QTextFragment& picture = pictures.at(i);
        cursor.setPosition(picture.position());
        cursor.insertBlock(centred);
        // A picture right behind this one takes its own centred block next; no text between.
        if (i + 1 < pictures.size() && pictures.at(i + 1).position() == picture.position() + 1)
            continue;
        cursor.setPosition(picture.position() + 1);
        cursor.insertBlock(normal);
    }

    show();
    resizeEvent(nullptr);
}

void MText::resizeEvent(QResizeEvent* e) {
    const int available = width() - 1 - 41;
    QTextCursor cursor(document());
    for (const QTextFragment& fragment : qAsConst(pictures)) {
        QTextImageFormat format = fragment.charFormat().toImageFormat();
        int natural = format.property(QTextFormat::UserProperty).toInt();
        if (natural == 0) {
            const QString file = LocalPicture(QUrl(format.name()));
            if (!file.isEmpty()) {
                QImageReader reader(file);
                if (course_picture::Decodable(reader))
                    natural = reader.size().width();
            }
            // A picture not on disk, or one of too many pixels, keeps the document's own
            // missing-picture look, and is looked for again at the next resize.
            if (natural <= 0)
                continue;
            format.setProperty(QTextFormat::UserProperty, natural);
        }
        format.setQuality(100);
        format.setWidth(qMin(natural, available));
        cursor.setPosition(fragment.position());
        cursor.setPosition(fragment.position() + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
    if (e)
        QTextBrowser::resizeEvent(e);
}

QString MText::LocalPicture(const QUrl& name) const {
    if (dir.isEmpty())
        return QString();
    QString path;
    if (name.isLocalFile())
        path = name.toLocalFile();
    else if (name.scheme().isEmpty())
        path = name.path();
    else
        return QString();
    if (path.isEmpty())
        return QString();
    const QString folder = QFileInfo(dir).canonicalFilePath();
    // Links and ".." are resolved first, so neither can lead out of the folder.
    const QString file = QFileInfo(QDir(dir).filePath(path)).canonicalFilePath();
    if (folder.isEmpty() || file.isEmpty() || !file.startsWith(folder + QLatin1Char('/')))
        return QString();
    return file;
}

QVariant MText::loadResource(int type, const QUrl& name) {
    // Only pictures, and only the course's own. Nothing else may come back empty: the document
    // would then read the file itself.
    if (type != QTextDocument::ImageResource)
        return QByteArray(" ");
    const QString file = LocalPicture(name);
    QImage image;
    if (!file.isEmpty())
        image = course_picture::Read(file); // null for a picture of too many pixels, never decoded
    if (image.isNull()) {
        // The look of a missing picture in any text document.
        image.load(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
        if (image.isNull()) {
            image = QImage(16, 16, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
        }
    }
    return image;
}

void MText::Anchor(const QUrl& url) {
    // A link within the page only scrolls.
    if (url.scheme().isEmpty() && url.path().isEmpty() && url.hasFragment()) {
        scrollToAnchor(url.fragment());
        return;
    }
    Links::Open(url.toString());
}
