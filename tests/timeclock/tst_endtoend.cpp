// The punch clock against a real tavrel-server whose clock the test sets: clock in on shop
// time, switch to a work order, clock out, and the hours the card and the list show.

#include "core/apiclient.h"
#include "core/statestore.h"
#include "core/widgets/errorbar.h"
#include "testmain.h"
#include "timeclock/mytimeview.h"
#include "timeclock/timeclockapi.h"
#include "timeclock/timeentrymodel.h"
#include "timeclock/workorderpicker.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

namespace {

// The same pair creates the shop's administrator and signs in, so both uses must keep sharing
// these constants.
const QString kEmail = QStringLiteral("ada@example.com");
const QString kPassword = QStringLiteral("correct horse battery");

// A file-backed server with its "now" read from a file the test writes.
class ClockedServer {
public:
    // The process must be gone before m_data removes its directory. It gets ten seconds to stop by
    // itself, then it is killed and waited for again.
    ~ClockedServer()
    {
        if (m_serve.state() != QProcess::NotRunning) {
            m_serve.terminate();
            if (!m_serve.waitForFinished(10000))
                m_serve.kill();
            m_serve.waitForFinished();
        }
    }

    // Empty when the variable is unset, which the test takes as a reason to skip.
    static QString bin() { return qEnvironmentVariable("TAVREL_SERVER_BIN"); }

    // Two runs of the same program: the first creates the shop in the temporary directory and must
    // exit with 0, the second keeps serving it. False means that a step failed or that no address
    // was printed within 20 seconds.
    bool start()
    {
        QProcess create;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAVREL_ADMIN_PASSWORD"), kPassword);
        create.setProcessEnvironment(env);
        create.start(bin(), {"create-shop", "--data-dir", m_data.path(), "--name", "Test Shop", "--admin-name",
                             "Ada Admin", "--admin-email", kEmail});
        if (!create.waitForFinished(30000) || create.exitCode() != 0)
            return false;
        // Port 0 lets the system pick a free port, so the address is known only once the server
        // prints it.
        m_serve.start(bin(), {"serve", "--data-dir", m_data.path(), "--listen", "127.0.0.1:0", "--clock-file",
                              m_data.filePath(QStringLiteral("now.txt"))});
        QByteArray out;
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            // Waiting in 200 ms slices lets the loop notice the deadline or a server that has
            // exited, even when no output comes.
            m_serve.waitForReadyRead(200);
            out += m_serve.readAllStandardOutput();
            const QRegularExpressionMatch m =
                QRegularExpression("listening on (http://[^\\s]+)").match(QString::fromUtf8(out));
            if (m.hasMatch()) {
                address = m.captured(1);
                return true;
            }
            if (m_serve.state() == QProcess::NotRunning)
                return false;
        }
        return false;
    }

    // The file is rewritten whole, in UTC. The first call comes before start(), so the file
    // already exists when the server is told to read it.
    void setNow(const QDateTime& now)
    {
        QFile file(m_data.filePath(QStringLiteral("now.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(now.toUTC().toString(Qt::ISODateWithMs).toUtf8() + '\n');
    }

    // Set by start() only when it returns true.
    QString address;

private:
    // Declared before m_serve so that the directory outlives the process object.
    QTemporaryDir m_data;
    QProcess m_serve;
};

} // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void punchADayAgainstTheServer()
    {
        if (ClockedServer::bin().isEmpty())
            QSKIP("TAVREL_SERVER_BIN is not set: no server to test against");
        ClockedServer server;
        // 9:00 this morning in the shop's zone (the runner's, Chicago), so every figure falls on one day.
        const QDateTime nine(QDate::currentDate(), QTime(9, 0));
        server.setNow(nine);
        QVERIFY(server.start());

        StateStore store;
        QNetworkAccessManager network;
        // The endpoint is looked up in the store, not fixed here, so the token stored after the
        // login serves the later calls with the same client.
        ApiClient api([&store] { return ApiEndpoint{store.state().server, store.state().token}; }, &network);
        api.setTimeout(10000);
        store.update({.server = server.address});
        // waitFor runs an event loop until the call has finished, which keeps the setup below in a
        // straight line.
        const Result<QJsonValue> login = QCoro::waitFor(api.login(kEmail, kPassword));
        // The message may be built even when the check passes, so error() is asked only when there
        // is one.
        QVERIFY2(login.ok(), qPrintable(login.ok() ? QString() : login.error().message));
        const QJsonObject user = login.value().toObject().value("user").toObject();
        StatePatch signedIn;
        signedIn.token = std::optional(login.value().toObject().value("token").toString());
        // The id and name come from the login reply, but the role is set here.
        signedIn.user = std::optional(SessionUser{user.value("id").toInteger(), user.value("name").toString(), "admin"});
        store.update(signedIn);

        TimeClockApi clock(store, api);
        const Result<TimeClockSettings> settings =
            QCoro::waitFor(clock.saveSettings({1, 40, QStringLiteral("America/Chicago")}));
        QVERIFY(settings.ok());

        // The work order has to exist on the server, or switching to it could not work. Its
        // server-given id is then put in the store, where the picker finds its choices.
        WorkOrder draft;
        draft.complaint = QStringLiteral("Slips into third");
        const Result<QJsonValue> created = QCoro::waitFor(api.post(QStringLiteral("/work-orders"), workOrderBody(draft)));
        QVERIFY2(created.ok(), qPrintable(created.ok() ? QString() : created.error().message));
        const WorkOrder order = normWorkOrder(created.value());
        QVERIFY(order.id > 0);
        store.update({.workOrders = RecordList<WorkOrder>(QList<WorkOrder>{order})});

        MyTimeView view(TimeClockServices{store, api});
        // Attaching the spy after the view is early enough, since the replies arrive once wait()
        // runs the event loop.
        QSignalSpy loaded(&view, &MyTimeView::loadFinished);
        QVERIFY(loaded.wait(10000));
        QCOMPARE(view.heading()->text(), QStringLiteral("Off the clock"));

        // One spy serves three punches, because each wait() needs a further signal.
        QSignalSpy punched(&view, &MyTimeView::punchFinished);
        view.clockInButton()->click();
        QVERIFY(punched.wait(10000));
        QVERIFY2(view.errorBar()->error().isEmpty(), qPrintable(view.errorBar()->error()));
        QVERIFY(view.heading()->text().startsWith(QStringLiteral("On the clock since ")));

        // An hour and a half of shop time, then onto the work order.
        server.setNow(nine.addSecs(90 * 60));
        QComboBox* combo = view.picker()->comboBox();
        const int index = combo->findData(QVariant::fromValue(order.id));
        // Index 0 is the choice of no work order, so a found one must lie above it; -1 would mean
        // it is not listed.
        QVERIFY(index > 0);
        combo->setCurrentIndex(index);
        // setCurrentIndex() does not send activated(), which Qt keeps for the user's own choice.
        emit combo->activated(index);
        view.switchButton()->click();
        QVERIFY(punched.wait(10000));
        QVERIFY2(view.errorBar()->error().isEmpty(), qPrintable(view.errorBar()->error()));
        QCOMPARE(view.picker()->selected(), std::optional<qint64>(order.id));
        QVERIFY(view.runningLine()->text().contains(QStringLiteral(" · RO #")));

        // Three quarters of an hour on it, then out.
        server.setNow(nine.addSecs(135 * 60));
        view.clockOutButton()->click();
        QVERIFY(punched.wait(10000));
        QVERIFY2(view.errorBar()->error().isEmpty(), qPrintable(view.errorBar()->error()));
        QCOMPARE(view.heading()->text(), QStringLiteral("Off the clock"));
        QCOMPARE(view.todayLabel()->accessibleName(), QStringLiteral("Today: 2.25 h"));
        QCOMPARE(view.weekLabel()->accessibleName(), QStringLiteral("This week: 2.25 h"));

        QStringList hours;
        for (int row = 0; row < view.entriesModel()->rowCount(); ++row)
            hours << view.entriesModel()->index(row, TimeEntryModel::HoursColumn).data().toString();
        // Sorting leaves the row order out of the check.
        hours.sort();
        QCOMPARE(hours, (QStringList{QStringLiteral("0.75 h"), QStringLiteral("1.50 h")}));
        api.abortAll();
    }
};

TAVREL_WIDGET_TEST_MAIN(EndToEndTest)
#include "tst_endtoend.moc"
