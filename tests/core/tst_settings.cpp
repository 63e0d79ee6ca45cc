/*
 * Drives SettingsPage through its own widgets and checks the results in two places: the in-memory
 * StateStore and the records a LocalStore wrote to a temporary folder. Each test starts from a new
 * folder and a signed-in state, built in init() and torn down in cleanup(). Server address and
 * manual site reach both places through a save, whereas the double-sided box is stored at once.
 * Further tests cover the sync text, the platform's printing note and the accessible names.
 */
#include "testmain.h"
#include <QtTest>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "core/defaults.h"
#include "core/localstore.h"
#include "core/settings/printingnote.h"
#include "core/settings/settingspage.h"
#include "core/statestore.h"

using namespace Qt::StringLiterals;

class TestSettings : public QObject {
    Q_OBJECT

private:
    // Declared first so that the folder outlives the store that works in it; cleanup() resets the
    // three in the reverse order for the same reason.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<LocalStore> local;
    std::unique_ptr<StateStore> state;

    // This state lives only in memory. init() writes no settings record, so a record found later
    // was put there by the page under test.
    static AppState signedIn()
    {
        AppState s;
        s.server = u"http://shop.example:8470"_s;
        s.manualSite = u"https://manuals.example/"_s;
        s.user = SessionUser{.id = 7, .name = u"Dana Reyes"_s, .role = u"service_writer"_s};
        s.token = u"t"_s;
        return s;
    }

    QJsonObject storedSettings() const
    {
        // Opens a second LocalStore on the same folder, so the answer comes from what was written
        // there and not from anything the shared store object remembers. An empty object means no
        // settings were stored.
        return LocalStore(dir->path()).loadRecord(kSettingsKey, {});
    }

    // Sends real key events, which count as user edits, unlike setText(). Typing replaces the
    // selected text; an empty string produces no key at all, so Delete is what clears the
    // selection in that case.
    static void retype(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Delete);
    }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        local = std::make_unique<LocalStore>(dir->path());
        state = std::make_unique<StateStore>(signedIn());
    }

    void cleanup()
    {
        state.reset();
        local.reset();
        dir.reset();
    }

    void opensWithCurrentValues()
    {
        // Has to come before the page is built, which takes its values on construction. The box is
        // checked by default, so only a stored false can prove that the preference was read.
        local->writePrintPrefs({{u"doubleSided"_s, false}});
        SettingsPage page(*state, *local);

        QCOMPARE(page.title(), u"Settings"_s);
        QCOMPARE(page.serverField()->text(), u"http://shop.example:8470"_s);
        QCOMPARE(page.manualSiteField()->text(), u"https://manuals.example/"_s);
        QVERIFY(!page.doubleSidedBox()->isChecked());
        // The page is never shown here, so isVisible() would be false in any case; isVisibleTo()
        // tells whether the label would appear along with the page.
        QVERIFY(!page.savedLabel()->isVisibleTo(&page));
    }

    void save_data()
    {
        QTest::addColumn<QString>("typedServer");
        QTest::addColumn<QString>("typedSite");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("site");

        QTest::newRow("trimmed") << u"  https://shop.example/api  "_s << u" https://m.example "_s
                                 << u"https://shop.example/api"_s << u"https://m.example"_s;
        QTest::newRow("empty server is the default, empty site stays empty")
            << QString() << QString() << kDefaultServer << QString();
        // Blanks are trimmed first and then treated as empty, so three spaces give the default
        // server but an empty manual site.
        QTest::newRow("blanks") << u"   "_s << u"   "_s << kDefaultServer << QString();
    }

    void save()
    {
        QFETCH(QString, typedServer);
        QFETCH(QString, typedSite);
        QFETCH(QString, server);
        QFETCH(QString, site);
        SettingsPage page(*state, *local);
        page.show();
        retype(page.serverField(), typedServer);
        retype(page.manualSiteField(), typedSite);

        QTest::mouseClick(page.saveButton(), Qt::LeftButton);

        QCOMPARE(state->state().server, server);
        QCOMPARE(state->state().manualSite, site);
        const QJsonObject stored = storedSettings();
        QCOMPARE(stored.value(u"server"_s).toString(), server);
        QCOMPARE(stored.value(u"manualSite"_s).toString(), site);
        // Saving settings must leave the session alone: the user and token from signedIn() are
        // still there.
        QVERIFY(state->state().user.has_value());
        QCOMPARE(state->state().token, std::optional<QString>(u"t"_s));
    }

    void savedGoesAwayOnEdit_data()
    {
        QTest::addColumn<bool>("editServer");
        QTest::newRow("server edited") << true;
        QTest::newRow("manual site edited") << false;
    }

    void savedGoesAwayOnEdit()
    {
        QFETCH(bool, editServer);
        SettingsPage page(*state, *local);
        page.show();

        // Saves without any edit, since the label must show even when the values are unchanged. It
        // can be tested with isVisible() because the page is shown.
        page.save();
        QVERIFY(page.savedLabel()->isVisible());

        QLineEdit* field = editServer ? page.serverField() : page.manualSiteField();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_X);
        QVERIFY(!page.savedLabel()->isVisible());
    }

    void doubleSidedIsStoredWithoutSave()
    {
        {
            // The inner scope destroys this page before the checks, so the server text typed into
            // it is lost just as when a user leaves without saving.
            SettingsPage page(*state, *local);
            QVERIFY(page.doubleSidedBox()->isChecked());
            page.serverField()->setText(u"http://unsaved.example"_s);
            page.doubleSidedBox()->click();
        }
        QVERIFY(!LocalStore(dir->path()).readPrintPrefs().doubleSided);
        // Clicking the box writes the print preference alone. Had it gone through the full save,
        // the unsaved server address would now be in the settings record.
        QVERIFY(storedSettings().isEmpty());

        SettingsPage reopened(*state, *local);
        QVERIFY(!reopened.doubleSidedBox()->isChecked());
    }

    void thisPc_data()
    {
        QTest::addColumn<std::optional<QString>>("lastRefresh");
        QTest::addColumn<QString>("expected");

        const QString head = u"Signed in as Dana Reyes (Service Writer). Data is kept on this PC so "
                             u"the app works without internet; last synced "_s;
        QTest::newRow("never synced") << std::optional<QString>() << head + u"never."_s;
        // 21:07 UTC becomes 3:07 PM, so the expected text is for a time zone six hours behind UTC
        // on that date.
        QTest::newRow("synced") << std::optional<QString>(u"2025-03-05T21:07:00Z"_s)
                                << head + u"Mar 5, 2025, 3:07 PM."_s;
        // A time that can't be parsed reads the same as no sync at all; the raw text must not
        // reach the user.
        QTest::newRow("unreadable time") << std::optional<QString>(u"soon"_s) << head + u"never."_s;
    }

    void thisPc()
    {
        QFETCH(std::optional<QString>, lastRefresh);
        QFETCH(QString, expected);
        SettingsPage page(*state, *local);

        // The page follows a sync that finishes while it is open.
        state->update({.lastRefresh = lastRefresh});

        QCOMPARE(page.thisPcLabel()->text(), expected);
    }

    void printingNoteNamesThePlatformsDialog_data()
    {
        QTest::addColumn<DesktopPlatform>("platform");
        QTest::addColumn<QString>("note");

        QTest::newRow("windows")
            << DesktopPlatform::Windows
            << u"Turn on “Print on both sides” in the Windows print dialog too. To save a PDF, "
               u"pick “Microsoft Print to PDF” as the printer."_s;
        QTest::newRow("linux")
            << DesktopPlatform::Linux
            << u"Turn on “Duplex Printing” in the print dialog’s Options too. To save a PDF, "
               u"pick “Print to File (PDF)” as the printer."_s;
    }

    void printingNoteNamesThePlatformsDialog()
    {
        QFETCH(DesktopPlatform, platform);
        QFETCH(QString, note);
        QCOMPARE(printingNote(platform), note);

        // The wording for both platforms is checked on any machine, but the page shows only the
        // note of the platform it runs on, so the label search is limited to that row.
        if (platform == currentDesktopPlatform()) {
            SettingsPage page(*state, *local);
            const auto labels = page.findChildren<QLabel*>();
            QVERIFY(std::any_of(labels.begin(), labels.end(),
                                [&](QLabel* l) { return l->text() == note; }));
        }
    }

    void everyControlHasAnAccessibleName()
    {
        SettingsPage page(*state, *local);
        const auto controls = page.findChildren<QWidget*>();
        int checked = 0;
        for (QWidget* w : controls) {
            if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractButton*>(w))
                continue;
            ++checked;
            // A control that fails here has no name to report, so the message gives its class
            // instead.
            QVERIFY2(!w->accessibleName().isEmpty(), w->metaObject()->className());
        }
        // Keeps the loop from passing without having looked at anything: the two fields, the
        // double-sided box and the save button already make four.
        QVERIFY(checked >= 4);
        QCOMPARE(page.serverField()->accessibleName(), u"Server address"_s);
        QCOMPARE(page.manualSiteField()->accessibleName(), u"Manual site"_s);
    }
};

TAVREL_WIDGET_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
