/*
 * Runs the editor page's attachments panel against an in-process stub server, and tests the
 * preparation of photos for upload on its own. AttachmentsFixture answers the page's requests from
 * its own photo and file lists and appends what is posted, so an upload shows up in the next
 * reload. A test sets the fixture's fields, calls open() to build the page, waits for settled(),
 * acts on the panel, and then compares sent() with the requests it expects. The file chooser and
 * the confirm dialog are replaced through static hooks, which outlive a test unless the fixture's
 * destructor clears them.
 */
#include "testmain.h"
#include "../sync/stubserver.h"
#include "../sync/syncrig.h"

#include "core/widgets/confirmdialog.h"
#include "workorders/attachments.h"
#include "workorders/attachmentspanel.h"
#include "workorders/editorpage.h"
#include "core/imageprep.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <memory>

namespace {

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // The QByteArray makes this a comparison of text; two char pointers would compare addresses.
    // Quality 95 keeps JPEG colours well within the tolerance of near(), and -1 leaves the quality
    // to Qt.
    image.save(&buffer, format, format == QByteArray("jpg") ? 95 : -1);
    return out;
}

QImage filled(QSize size, QColor colour)
{
    // The format needs an alpha channel, or the transparent PNG case would start out opaque.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// A JPEG with an Exif block right after its start marker that holds one tag: the orientation.
QByteArray withOrientation(QByteArray jpeg, quint16 orientation)
{
    // The lengths are passed explicitly because these literals contain zero bytes, at which the
    // plain QByteArray constructor would stop.
    QByteArray tiff("MM\x00\x2A\x00\x00\x00\x08", 8);          // big-endian, first IFD at 8
    tiff += QByteArray("\x00\x01", 2);                           // one entry
    tiff += QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01", 8);   // Orientation, SHORT, count 1
    // High byte first, as the "MM" header announces: orientation 6 becomes 00 06.
    tiff += char(orientation >> 8);
    tiff += char(orientation & 0xFF);
    tiff += QByteArray("\x00\x00\x00\x00\x00\x00", 6);           // value padding, no next IFD
    const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
    // The length field counts its own two bytes but not the marker. The tiff part is 8 + 2 + 8 + 2
    // + 6 = 26 bytes, the payload 32, so 34 is written, as 00 22.
    const int length = payload.size() + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += payload;
    return jpeg.insert(2, segment);
}

// Top half red, bottom half blue: turned a quarter clockwise, red is on the right.
QImage halves(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The temporary painter is gone at the end of this statement, so painting has ended before the
    // image is returned.
    QPainter(&image).fillRect(0, 0, size.width(), size.height() / 2, Qt::red);
    return image;
}

// Compares channel by channel and leaves room for JPEG loss: a difference of 39 passes, 40 fails.
// Alpha is not compared.
bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 && qAbs(a.blue() - b.blue()) < 40;
}

// Without a result key the field is still there, as JSON null, and that is what marks a photo as
// general. With a key the photo belongs to that inspection finding.
QJsonObject photoJson(qint64 id, std::optional<QString> resultKey = std::nullopt)
{
    QJsonObject photo{{"id", id}, {"uploaded_by_name", "Ada Admin"}, {"created_at", "2025-03-05T15:07:00Z"}};
    photo.insert("inspection_result_key", resultKey ? QJsonValue(*resultKey) : QJsonValue());
    return photo;
}

// Type and size are fixed whatever the name is, so a posted text file is listed as a 2048 byte PDF
// too.
QJsonObject fileJson(qint64 id, const QString& name)
{
    return {{"id", id}, {"original_name", name}, {"mime_type", "application/pdf"}, {"size_bytes", 2048},
            {"uploaded_by_name", "Ada Admin"}, {"created_at", "2025-03-05T15:07:00Z"}};
}

// A server that keeps work order 100's photos and files as they are posted and deleted. Work
// order 100 starts with one general photo and one photo of an inspection finding; work order
// -5 was created on this PC and is not sent yet.
struct AttachmentsFixture
{
    AttachmentsFixture()
    {
        // The handler captures this, so the fixture has to stay where it was built. It is set
        // before listen() so that the first request already finds it.
        server.handler = [this](const StubRequest& r) { return answer(r); };
        QVERIFY(server.listen());
        rig = std::make_unique<SyncRig>(server.address());
        WorkOrder sent = emptyWorkOrder();
        sent.id = 100;
        sent.order_number = QStringLiteral("1001");
        sent.vehicle_id = 10;
        WorkOrder local = emptyWorkOrder();
        local.id = -5;
        local.vehicle_id = 10;
        StatePatch p;
        p.workOrders = QList<WorkOrder>{sent, local};
        // No sync pass runs on its own: every request the stub sees is the attachments'.
        p.sessionExpired = true;
        rig->store.update(p);
        photos = {photoJson(1), photoJson(2, QStringLiteral("brakes-front"))};
    }
    // The page goes first, while the store, the outbox and the navigation it was given still
    // exist. The tests' hooks capture local variables by reference, so they are cleared before a
    // later test could call them.
    ~AttachmentsFixture()
    {
        page.reset();
        AttachmentsPanel::setChooserForTests({});
        ConfirmDialog::setAskerForTests({});
    }

    // The checks run from special to general: the two failure switches come first, then the lists
    // and images of work order 100, and last an empty list for other paths under /work-orders/. A
    // new branch has to go above that last one to be reached.
    StubReply answer(const StubRequest& r)
    {
        const QByteArray base = "/work-orders/100/";
        if (hangImages && r.path.endsWith("/image"))
            return StubReply{.hang = true};
        // POSTs are counted only while failPostAt is set, whatever their path. With 2, the first
        // POST after setting it succeeds, the second gets the 500, and a third would succeed
        // again.
        if (failPostAt > 0 && r.method == "POST" && ++posts == failPostAt)
            return StubReply{500, R"({"error":"Disk is full"})"};
        if (r.method == "GET" && r.path == base + "photos")
            return StubReply{200, QJsonDocument(photos).toJson()};
        if (r.method == "GET" && r.path == base + "files")
            return StubReply{200, QJsonDocument(files).toJson()};
        if (r.method == "GET" && r.path == base + "signatures")
            return StubReply{200, R"([{"id":1,"kind":"total_due","signed_name":"Ann Baker"}])"};
        if (r.method == "GET" && r.path.endsWith("/image"))
            return StubReply{200, encoded(filled({160, 120}, Qt::darkGreen), "png")};
        if (r.method == "POST" && r.path == base + "photos") {
            // The list grows before the next id is taken, so ids stay distinct: with the two
            // initial photos the first upload gets 102, the next 103. They carry no result key and
            // so count as general photos.
            photos.append(photoJson(100 + photos.size()));
            return StubReply{201, "{}"};
        }
        if (r.method == "POST" && r.path == base + "files") {
            files.append(fileJson(200 + files.size(), r.json()["name"].toString()));
            return StubReply{201, "{}"};
        }
        // The lists stay as they are, so the reload after a delete brings the same entries back.
        // The tests check the requests, not the rows.
        if (r.method == "DELETE")
            return StubReply{200, ""};
        if (r.path.startsWith("/work-orders/"))
            return StubReply{200, "[]"};
        return StubReply{};
    }

    // Builds the page over the rig's store and outbox and shows it at a fixed size, so that clicks
    // and drops have real geometry to hit. The fixture keeps ownership of the page; the returned
    // pointer ends with page.reset() or the next open().
    EditorPage* open(const Route& route)
    {
        navigation.push(route);
        EditorServices services{rig->store, *rig->outbox, navigation};
        services.api = rig->api.get();
        page = std::make_unique<EditorPage>(services, route);
        page->resize(1000, 800);
        page->show();
        return page.get();
    }
    AttachmentsPanel* panel() const { return page->findChild<AttachmentsPanel*>(); }
    WorkOrderAttachments* attachments() const { return page->attachments(); }
    // True when neither a load nor an upload is under way. loading() stays true while images are
    // still out, as the test that closes the page relies on. A page with nothing to load is
    // settled from the start, so tests that expect content also wait for a row or an image.
    bool settled() const { return !attachments()->loading() && attachments()->status().isEmpty(); }

    // Request lines such as "GET /work-orders/100/photos", in the order the stub got them. Other
    // traffic is left out, so a test can note the size, act, and look at mid(before) for what its
    // action caused.
    QList<QByteArray> sent() const
    {
        QList<QByteArray> out;
        for (const QByteArray& line : server.lines()) {
            if (line.contains("/work-orders/"))
                out << line;
        }
        return out;
    }
    // Writes a file into the fixture's temporary directory and returns its path, or an empty
    // string if it can't be opened. The QFile closes on return, so the contents are on disk before
    // the panel reads them.
    QString file(const QString& name, const QByteArray& bytes)
    {
        QFile out(dir.filePath(name));
        if (!out.open(QIODevice::WriteOnly))
            return {};
        out.write(bytes);
        return out.fileName();
    }

    // The order matters on destruction, which runs from the bottom up: the page goes before the
    // navigation, the rig and the server that it works with.
    StubServer server;
    std::unique_ptr<SyncRig> rig;
    Navigation navigation;
    std::unique_ptr<EditorPage> page;
    QTemporaryDir dir;
    QJsonArray photos;
    QJsonArray files;
    bool hangImages = false;
    int failPostAt = 0; // the POST that answers 500, counting from 1; 0: none
    int posts = 0;
};

// Drags the files over the target and, when it takes them, drops them there.
bool drop(QWidget* target, const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    // The events hold just a pointer to this data. That is enough because sendEvent() returns
    // after the event has been handled, while data is still in scope.
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // As in a real drag, a target that refuses the enter event gets no drop.
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    return true;
}

} // namespace

class TestAttachments : public QObject
{
    Q_OBJECT

private slots:
    // The large photo is scaled by 1600 / 4000 = 0.4 to 1600 x 1200, while the small one is not
    // enlarged. The portrait case tells rounding from truncation: 2001 * 1600 / 3333 is 960.58, so
    // the width must be 961. A transparent pixel is black underneath, so white shows that it was
    // painted onto a background. In the rotated case the probe at x = 190 of 200 lies in the right
    // half, which would be blue after a turn the wrong way.
    void imagePreparation_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QSize>("size");    // invalid: the preparation fails
        QTest::addColumn<QPoint>("probe");
        QTest::addColumn<QColor>("colour"); // at the probe in the result

        QTest::newRow("large photo fitted") << encoded(filled({4000, 3000}, Qt::gray), "jpg") << QSize(1600, 1200)
                                            << QPoint(800, 600) << QColor(Qt::gray);
        QTest::newRow("small photo kept") << encoded(filled({800, 600}, Qt::gray), "jpg") << QSize(800, 600)
                                          << QPoint(400, 300) << QColor(Qt::gray);
        QTest::newRow("portrait, sides rounded") << encoded(filled({2001, 3333}, Qt::gray), "png") << QSize(961, 1600)
                                                 << QPoint(480, 800) << QColor(Qt::gray);
        QTest::newRow("transparent png on white") << encoded(filled({200, 100}, Qt::transparent), "png")
                                                  << QSize(200, 100) << QPoint(100, 50) << QColor(Qt::white);
        // Stored lying on its side with orientation 6 (turn a quarter clockwise to view).
        QTest::newRow("exif orientation 6 upright") << withOrientation(encoded(halves({300, 200}), "jpg"), 6)
                                                    << QSize(200, 300) << QPoint(190, 150) << QColor(Qt::red);
        QTest::newRow("not an image") << QByteArray("%PDF-1.4 not a picture") << QSize() << QPoint() << QColor();
    }
    void imagePreparation()
    {
        QFETCH(QByteArray, input);
        QFETCH(QSize, size);
        QFETCH(QPoint, probe);
        QFETCH(QColor, colour);

        const Result<QByteArray> prepared = prepareUploadImage(input);
        if (!size.isValid()) {
            QVERIFY(!prepared);
            QCOMPARE(prepared.error().message, QStringLiteral("Could not encode image"));
            return;
        }
        QVERIFY(prepared);
        QBuffer buffer;
        buffer.setData(prepared.value());
        QImageReader reader(&buffer);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        // QImageReader does not apply an orientation tag unless told to, so the size and the probe
        // show that the pixels themselves are upright.
        const QImage out = reader.read();
        QCOMPARE(out.size(), size);
        QVERIFY2(near(out.pixelColor(probe), colour), qPrintable(out.pixelColor(probe).name()));
    }

    // A finding photo belongs to its inspection row; the panel shows only the general ones.
    void loadsAndShowsGeneralPhotos()
    {
        // The files are set before open(), because opening the page is what fetches the lists.
        AttachmentsFixture f;
        f.files = {fileJson(7, "scan report.pdf")};
        f.open(Route::workOrder(100));
        QTRY_VERIFY(f.settled() && !f.attachments()->photoImage(2).isNull());

        QCOMPARE(f.attachments()->photos().size(), 2);
        QCOMPARE(f.attachments()->findingPhotos("brakes-front").size(), 1);
        QCOMPARE(f.panel()->thumbnails().size(), 1);
        QCOMPARE(f.panel()->fileRows().size(), 1);
        // The stub's image is 160 x 120, so the thumbnail is scaled up by 1.5 and keeps its 4:3
        // shape.
        QCOMPARE(f.attachments()->photoThumbnail(1).size(), QSize(240, 180));
        QVERIFY(f.attachments()->signatureImage("total_due")->startsWith("data:"));

        auto* thumb = qobject_cast<QAbstractButton*>(f.panel()->thumbnails().first());
        QTest::mouseClick(thumb, Qt::LeftButton);
        QVERIFY(f.panel()->viewer());
        // The viewer covers the whole page, not just the panel it was opened from. A click on it
        // closes it, and the QTRY gives the closing time to go through the event loop.
        QCOMPARE(f.panel()->viewer()->geometry(), f.page->rect());
        QTest::mouseClick(f.panel()->viewer(), Qt::LeftButton);
        QTRY_VERIFY(!f.panel()->viewer());
    }

    void availability_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("requests");
        const QString notSent = QStringLiteral("Save the work order (and sync) to add photos, scan reports and documents.");
        QTest::newRow("new") << qint64(0) << notSent << false << 0;
        QTest::newRow("created offline") << qint64(-5) << notSent << false << 0;
        QTest::newRow("on the server")
            << qint64(100)
            << QStringLiteral("Drag files here, or use the buttons. Scan reports, PDFs and documents up to 20 MB each.")
            << true << 3 + 2 + 1; // three lists, two photo images, one signature image
    }
    // Id 0 stands for a work order without a row in the store and is opened through the new work
    // order route. The two rows without a server id must send nothing and refuse both buttons and
    // drops.
    void availability()
    {
        QFETCH(qint64, id);
        QFETCH(QString, hint);
        QFETCH(bool, enabled);
        QFETCH(int, requests);
        AttachmentsFixture f;
        f.open(id == 0 ? Route::newWorkOrder(10) : Route::workOrder(id));
        QTRY_VERIFY(f.settled());
        QTRY_COMPARE(f.sent().size(), requests);
        QCOMPARE(f.panel()->hintLabel()->text(), hint);
        QCOMPARE(f.panel()->addPhotosButton()->isEnabled(), enabled);
        QCOMPARE(f.panel()->attachFileButton()->isEnabled(), enabled);
        // The drop comes last because in the enabled row it starts an upload, which would change
        // the request count compared above.
        QCOMPARE(drop(f.panel(), {f.file("report.pdf", "%PDF-1.4")}), enabled);
    }

    // A work order saved offline gets its attachments once its first sync gave it the server's id.
    void followsTheServerId()
    {
        AttachmentsFixture f;
        f.open(Route::workOrder(-5));
        QCOMPARE(f.attachments()->workOrderId(), -5);
        WorkOrder sent = emptyWorkOrder();
        sent.id = 100;
        sent.vehicle_id = 10;
        StatePatch p;
        p.workOrders = QList<WorkOrder>{sent};
        // The remap travels in the same patch that swaps -5 for 100 in the list, so the page
        // learns in one update where its work order went.
        p.idRemaps = IdRemaps{{-5, 100}};
        f.rig->store.update(p);
        // Compared without waiting: the id has to change during store.update(). Just the requests
        // that follow take time.
        QCOMPARE(f.attachments()->workOrderId(), 100);
        QTRY_VERIFY(f.settled() && f.panel()->thumbnails().size() == 1);
        QVERIFY(f.sent().contains("GET /work-orders/100/photos"));
    }

    // The PDF is first in the dropped list but must be uploaded last. Each group counts for
    // itself, which is why the statuses read "of 2" for the photos and "of 1" for the file.
    void dropUploadsPhotosThenFiles()
    {
        AttachmentsFixture f;
        f.open(Route::workOrder(100));
        QTRY_VERIFY(f.settled());
        // The bytes after the second % are not valid UTF-8, so handling the file as text on the
        // way would change the base64 compared below.
        const QByteArray pdf("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj <<>> endobj\n%%EOF\n");
        const QStringList paths{f.file("report.pdf", pdf), f.file("a.png", encoded(filled({64, 48}, Qt::red), "png")),
                                f.file("b.jpg", encoded(filled({64, 48}, Qt::blue), "jpg"))};
        QStringList statuses;
        QObject listening; // goes before the list it writes to
        QObject::connect(f.attachments(), &WorkOrderAttachments::changed, &listening, [&] {
            const QString status = f.attachments()->status();
            // changed may be emitted more than once with the same status, so repeats are dropped.
            // On an empty list value(-1) gives an empty string, which differs from the first
            // status.
            if (!status.isEmpty() && statuses.value(statuses.size() - 1) != status)
                statuses << status;
        });
        const qsizetype before = f.server.requests.size();
        QVERIFY(drop(f.panel(), paths));
        QTRY_VERIFY(f.settled() && f.panel()->fileRows().size() == 1);

        QCOMPARE(statuses, QStringList({"Uploading 1 of 2…", "Uploading 2 of 2…", "Uploading 1 of 1…"}));
        QStringList order;
        QList<StubRequest> posts;
        // A reload is recognised by its request for the photo list alone. Its requests for files,
        // signatures and images are passed over, so each reload counts once.
        for (qsizetype i = before; i < f.server.requests.size(); ++i) {
            const StubRequest& r = f.server.requests[i];
            if (r.method == "POST")
                posts << r;
            if (r.method == "POST" && r.path == "/work-orders/100/photos")
                order << "photo";
            else if (r.method == "POST" && r.path == "/work-orders/100/files")
                order << "file";
            else if (r.path == "/work-orders/100/photos")
                order << "reload";
        }
        // Photos one at a time, a reload, the file, a reload.
        QCOMPARE(order, QStringList({"photo", "photo", "reload", "file", "reload"}));
        // The order compared above makes these indexes valid: posts 0 and 1 are the photos, 2 is
        // the file. The first photo was a PNG and still goes out as JPEG, whereas the PDF is sent
        // byte for byte under a generic type. The caption is sent as null, but the inspection key
        // is left out altogether.
        const QJsonObject photo = posts[0].json().toObject();
        QVERIFY(photo["image"].toString().startsWith("data:image/jpeg;base64,"));
        QVERIFY(photo.contains("caption") && photo["caption"].isNull());
        QVERIFY(!photo.contains("inspection_result_key"));
        const QJsonObject file = posts[2].json().toObject();
        QCOMPARE(file["name"].toString(), QStringLiteral("report.pdf"));
        QCOMPARE(file["file"].toString(), QStringLiteral("data:application/octet-stream;base64,") + pdf.toBase64());
        // One general photo from the start plus the two uploads. The finding photo is not among
        // them.
        QCOMPARE(f.panel()->thumbnails().size(), 3);
        QVERIFY(f.panel()->errorLabel()->isHidden());
    }

    // A file over the limit stops the batch before it is read; what came before it stays sent.
    void oversizedFileStopsTheBatch()
    {
        AttachmentsFixture f;
        f.open(Route::workOrder(100));
        QTRY_VERIFY(f.settled());
        const QString big = f.file("scan.bin", {});
        // Growing an empty file gives it a size of 21 MB without writing that much data.
        QVERIFY(QFile::resize(big, 21 * 1024 * 1024));
        const QStringList paths{f.file("notes.txt", "first"), big, f.file("after.txt", "never")};
        // Stands in for the file dialog. It returns the paths just for the Files choice, so the
        // test also shows that the button asks for the right kind.
        AttachmentsPanel::setChooserForTests([&](QWidget*, AttachmentsPanel::Choice choice) {
            return choice == AttachmentsPanel::Choice::Files ? paths : QStringList();
        });
        const qsizetype before = f.sent().size();
        QTest::mouseClick(f.panel()->attachFileButton(), Qt::LeftButton);
        QTRY_COMPARE(f.panel()->errorLabel()->text(), QStringLiteral("scan.bin is over 20 MB."));

        // One POST, for notes.txt: the big file and after.txt are not sent, and no reload follows.
        QCOMPARE(f.sent().mid(before), QList<QByteArray>{"POST /work-orders/100/files"});
        QCOMPARE(f.attachments()->status(), QString());
        QVERIFY(f.panel()->addPhotosButton()->isEnabled());
    }

    void failedPhotoStopsTheBatch()
    {
        AttachmentsFixture f;
        f.open(Route::workOrder(100));
        QTRY_VERIFY(f.settled());
        const QByteArray jpeg = encoded(filled({64, 48}, Qt::red), "jpg");
        f.failPostAt = 2;
        const qsizetype before = f.sent().size();
        // Goes straight to the upload without the chooser. The first photo succeeds, the second
        // gets the 500, and the third must not be sent. The error label shows the "error" text
        // from the reply's JSON.
        f.panel()->uploadChosen(AttachmentsPanel::Choice::Photos,
                                {f.file("1.jpg", jpeg), f.file("2.jpg", jpeg), f.file("3.jpg", jpeg)});
        QTRY_COMPARE(f.panel()->errorLabel()->text(), QStringLiteral("Disk is full"));
        // No reload after a failure.
        QCOMPARE(f.sent().mid(before), QList<QByteArray>(2, "POST /work-orders/100/photos"));
        QCOMPARE(f.attachments()->status(), QString());
    }

    void deleting_data()
    {
        QTest::addColumn<bool>("photo");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QByteArray>("call"); // empty: nothing is sent
        QTest::newRow("photo") << true << true << "Delete this photo?" << QByteArray("DELETE /work-orders/100/photos/1");
        QTest::newRow("file") << false << true << "Delete scan report.pdf?" << QByteArray("DELETE /work-orders/100/files/7");
        QTest::newRow("file, cancelled") << false << false << "Delete scan report.pdf?" << QByteArray();
    }
    void deleting()
    {
        QFETCH(bool, photo);
        QFETCH(bool, confirm);
        QFETCH(QString, title);
        QFETCH(QByteArray, call);
        AttachmentsFixture f;
        f.files = {fileJson(7, "scan report.pdf")};
        f.open(Route::workOrder(100));
        QTRY_VERIFY(f.settled() && f.panel()->fileRows().size() == 1);
        QStringList asked;
        ConfirmDialog::setAskerForTests([&](const ConfirmDialog::Options& o) {
            // Joins the whole dialog into one string, so a single comparison covers title,
            // message, button text and the red styling, and also that it was asked exactly once.
            asked << o.title + " / " + o.message + " / " + o.confirmLabel + (o.danger ? " (red)" : "");
            return confirm;
        });
        QToolButton* bin = nullptr;
        const QString name = photo ? QStringLiteral("Delete photo") : QStringLiteral("Delete");
        QWidget* owner = photo ? f.panel()->thumbnails().first() : f.panel()->fileRows().first();
        // The button is found by its accessible name, which differs between a photo and a file
        // row. The QVERIFY below stops the test before it would click a null pointer.
        for (QToolButton* b : owner->findChildren<QToolButton*>()) {
            if (b->accessibleName() == name)
                bin = b;
        }
        QVERIFY(bin);
        const qsizetype before = f.sent().size();
        QTest::mouseClick(bin, Qt::LeftButton);
        QCOMPARE(asked, QStringList{title + " / This can't be undone. / Delete (red)"});
        if (call.isEmpty()) {
            // Nothing is expected here, so there is no condition to wait for; the pause gives an
            // unwanted request time to arrive.
            QTest::qWait(50);
            QCOMPARE(f.sent().size(), before);
            return;
        }
        // More than one new request means that the DELETE has gone out and the reload has begun.
        // Waiting for settled() alone could pass before either.
        QTRY_VERIFY(f.sent().size() > before + 1 && f.settled());
        QCOMPARE(f.sent().value(before), call);
        QVERIFY(f.sent().mid(before + 1).contains("GET /work-orders/100/photos"));
    }

    // The page closes while the photo images are out: the reload goes no further when they end.
    void reloadAfterCloseDoesNothing()
    {
        AttachmentsFixture f;
        f.hangImages = true;
        f.open(Route::workOrder(100));
        QTRY_COMPARE(f.sent().size(), 3 + 2);
        QVERIFY(f.attachments()->loading());
        f.page.reset();
        // Ending the hung requests is what would wake the interrupted reload. The page has to be
        // gone by then, so the reset comes first.
        f.rig->api->abortAll();
        QTest::qWait(100);
        // Carrying on would have asked for the signature's image next.
        QCOMPARE(f.sent().size(), 3 + 2);
    }
};

// The moc include below is needed because the class with Q_OBJECT is defined in this source file.
TAVREL_WIDGET_TEST_MAIN(TestAttachments)
#include "tst_attachments.moc"
