#pragma once

#include "libraries/libraryservices.h"
#include "records/library.h"

#include <QDialog>
#include <QHash>
#include <QList>

#include <qcoro/qcorotask.h>

class ErrorBar;
class QComboBox;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// Creates a library or edits one: its name, icon and description, which identification fields
// build the automatic title, and the template's sections with their fields. Nothing is kept
// until "Save" succeeds; a new library then opens.
class LibraryDialog : public QDialog {
    Q_OBJECT
public:
    LibraryDialog(LibraryServices services, const Library& library, QWidget* parent = nullptr);

    // The library as edited so far.
    const Library& library() const { return m_library; }
    QLineEdit* nameField() const { return m_name; }
    QComboBox* iconBox() const { return m_icon; }
    QLineEdit* descriptionField() const { return m_description; }
    QPushButton* saveButton() const { return m_save; }
    ErrorBar* errorBar() const { return m_error; }
    bool isSaving() const { return m_saving; }

    // What the section and field controls do, by position.
    void addSection();
    void removeSection(int section);
    void moveSection(int section, int by);
    void setSectionKind(int section, const QString& kind);
    void addField(int section);
    void removeField(int section, int field);
    void moveField(int section, int field, int by);
    void setFieldType(int section, int field, const QString& type);
    // A choices text as typed; the field's choices follow it.
    void setChoicesText(int section, int field, const QString& text);
    void setTitleField(const QString& ref, bool on);

    QCoro::Task<> save();

signals:
    // A save ended, whichever way; on success the dialog closes right after.
    void saveFinished(bool ok);

private:
    void rebuildSections();
    void rebuildTitleFields();
    void updateTitle();
    void updateSave();
    QWidget* sectionBox(int index);
    QWidget* fieldLine(int sectionIndex, int fieldIndex);

    LibraryServices m_services;
    Library m_library;
    QHash<QString, QString> m_choicesText; // by field uid: the choices as typed
    QLineEdit* m_name = nullptr;
    QComboBox* m_icon = nullptr;
    QLineEdit* m_description = nullptr;
    QWidget* m_titleFields = nullptr;
    QVBoxLayout* m_titleLayout = nullptr;
    QWidget* m_sections = nullptr;
    QVBoxLayout* m_sectionsLayout = nullptr;
    ErrorBar* m_error = nullptr;
    QPushButton* m_save = nullptr;
    QScrollArea* m_scroll = nullptr;
    bool m_saving = false;
};
