// An inspection from the bay to the customer's decision, against a real tavrel-server on a free
// loopback port with temporary data: filled offline, a finding photographed, the customer declines.

#include "testmain.h"
#include "../sync/realserver.h"
#include "../sync/syncrig.h"

#include "records/inspection.h"
#include "workorders/attachments.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Waits for a GET to finish. On failure the error message comes back as a JSON string, which
// toArray() and toObject() turn into something empty, so the caller's checks on size and content
// fail.
QJsonValue serverAnswer(SyncRig& rig, const QString& path)
{
    const Result<QJsonValue> answer = QCoro::waitFor(rig.api->get(path));
    return answer.ok() ? answer.value() : QJsonValue(answer.error().message);
}

} // namespace

class TestFindings : public QObject
{
    Q_OBJECT
private slots:
    // Skips before every test when there is no server binary, so a machine without one reports a
    // skip and not a failure.
    void init()
    {
        if (RealServer::bin().isEmpty())
            QSKIP("TAVREL_SERVER_BIN is not set: no server to test against");
    }

    // One long path in which each stage uses the ids and the result key from the stage before, so
    // the order of the steps cannot be changed.
    void inspectionFromTheBayToTheDeclinedList()
    {
        RealServer server;
        QVERIFY(server.createShop());
        QVERIFY(server.start());
        SyncRig rig(server.address);
        QVERIFY(signIn(rig) > 0);
        const QJsonObject item{{"category", "Brakes"}, {"name", "Front brake pads"}, {"measure_label", "mm"},
                               {"sort_order", 1}, {"active", true}};
        // The checklist item is created on the server directly; the client first learns of it in
        // the sync below.
        QVERIFY(QCoro::waitFor(rig.api->post(QStringLiteral("/inspection-items"), item)).ok());

        Customer customer;
        customer.first_name = QStringLiteral("Dana");
        customer.last_name = QStringLiteral("Reyes");
        // The returned record carries the id it was saved under, and the vehicle and the order
        // need it to refer to records not yet sent.
        customer = rig.outbox->saveCustomer(customer);
        Vehicle vehicle = emptyVehicle(customer.id);
        vehicle.make = QStringLiteral("Honda");
        vehicle = rig.outbox->saveVehicle(vehicle);
        WorkOrder order;
        order.vehicle_id = vehicle.id;
        order.customer_id = customer.id;
        order.complaint = QStringLiteral("Squeal when braking");
        order = rig.outbox->saveWorkOrder(order);
        rig.sync();
        QVERIFY(rig.state().pending.isEmpty());
        // After the sync the local ids are outdated. currentId() gives the ones now valid, and a
        // positive number shows that the server assigned them.
        const std::optional<qint64> orderId = currentId(rig.state(), order.id);
        const std::optional<qint64> vehicleId = currentId(rig.state(), vehicle.id);
        QVERIFY(orderId && *orderId > 0 && vehicleId && *vehicleId > 0);
        QCOMPARE(rig.state().inspectionItems.size(), 1);

        // The bay PC loses the server while the technician rates the brakes red.
        const QString listen = server.hostPort();
        server.stop();
        Inspection inspection = newInspection(rig.state().inspectionItems.toList(), rig.state().user->id);
        QCOMPARE(inspection.results.size(), 1);
        InspectionResult& brakes = inspection.results[0];
        brakes.condition = QStringLiteral("red");
        brakes.measurement = QStringLiteral("2");
        brakes.recommendation = QStringLiteral("Replace front pads and rotors");
        brakes.estimate = 240;
        // The key identifies this result for the rest of the test: in the server's answer, for the
        // photo and for the decision.
        const QString key = brakes.result_key;
        QVERIFY(!key.isEmpty());
        rig.outbox->saveInspection(*orderId, inspection);
        rig.outbox->saveInspection(*orderId, inspection); // saved twice: still one change to send
        rig.sync();
        // The failed pass must mark the client offline and keep the change for later.
        QVERIFY(!rig.state().online);
        QCOMPARE(rig.state().pending.size(), 1);

        QVERIFY(server.start(listen));
        rig.sync();
        QVERIFY(rig.state().pending.isEmpty());
        const QJsonObject stored = serverAnswer(rig, QStringLiteral("/work-orders/%1/inspection").arg(*orderId)).toObject();
        const QJsonArray results = stored.value("results").toArray();
        QCOMPARE(results.size(), 1);
        QCOMPARE(results[0].toObject().value("result_key").toString(), key);
        QCOMPARE(results[0].toObject().value("condition").toString(), QStringLiteral("red"));
        QCOMPARE(results[0].toObject().value("estimate").toDouble(), 240.0);

        // The finding's photo, taken with the camera of the bay PC.
        QTemporaryDir folder;
        const QString photoPath = folder.filePath(QStringLiteral("pads.png"));
        QImage photo(640, 480, QImage::Format_RGB32);
        photo.fill(Qt::darkRed);
        QVERIFY(photo.save(photoPath));
        // Works beside the editor page, on the client's store and API, for the one order set next.
        WorkOrderAttachments attachments(rig.store, *rig.api);
        attachments.setWorkOrderId(*orderId);
        QVERIFY(QCoro::waitFor(attachments.uploadPhotos({photoPath}, key)).ok());
        // The photo list arrives some time after the upload, so the checks keep trying.
        QTRY_COMPARE(attachments.findingPhotos(key).size(), 1);
        // A photo sent with a result key belongs to that finding and must not be listed as a
        // general one as well.
        QVERIFY(attachments.generalPhotos().isEmpty());
        QTRY_VERIFY(!attachments.photoImage(attachments.findingPhotos(key).first().id).isNull());

        // At the counter the customer declines; it waits on the vehicle's declined work.
        InspectionResult decided = normInspection(stored)->results.first();
        // The decision is made on the inspection as the server returned it, so the result keeps
        // its key and its estimate of 240.
        Inspection atCounter = *normInspection(stored);
        atCounter.results[0].decision = QStringLiteral("declined");
        rig.outbox->saveInspection(*orderId, atCounter);
        rig.sync();
        QVERIFY(rig.state().pending.isEmpty());
        // Asked by vehicle, not by work order, since declined work is to be found again at a later
        // visit.
        const QJsonArray declined =
            serverAnswer(rig, QStringLiteral("/inspections/declined?vehicle_id=%1").arg(*vehicleId)).toArray();
        QCOMPARE(declined.size(), 1);
        QCOMPARE(declined[0].toObject().value("name").toString(), decided.name);
        QCOMPARE(declined[0].toObject().value("estimate").toDouble(), 240.0);
    }
};

TAVREL_WIDGET_TEST_MAIN(TestFindings)
#include "tst_findings.moc"
