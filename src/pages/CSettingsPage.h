#pragma once

#include <QSize>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pages/Cp1251Text.h"
#include "settings/FixedText.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace zaq {

// What every settings page shares: it edits its share of the global Settings in place,
// copying every change at once, and its "Сохранить" writes the whole record.
class CSettingsPage : public QWidget {
    Q_OBJECT

public:
    explicit CSettingsPage(QWidget* parent = nullptr);

    // Fills the controls from Settings. The main window calls it once, in tab order, after
    // the page exists; the first page loads the settings here.
    virtual void initialise() = 0;

    // Fills the controls from Settings again: a save has made the record what the file now
    // holds, which another program may have changed. By default the page's initialise().
    virtual void refill() { initialise(); }

    // The size of the page's dialog template, in pixels of the page's font.
    QSize sizeHint() const override;

signals:
    // The page's "Сохранить" wrote the file; every page then refills.
    void saved();

protected:
    // Copy on change: every change of the edit's text (typed, pasted or set by the program)
    // goes into the field at once, cut to the field in cp1251 bytes; the edit keeps it all.
    // Text that is what the field shows already is not stored again, so filling the edit
    // changes no byte of the field. A character cp1251 lacks is refused (CFieldEditGuard).
    template <std::size_t N>
    void bindEdit(QLineEdit* edit, FixedText<N>& field);

    // Stores the edit's text into its bound field unless the field shows that text already.
    void storeText(QLineEdit* edit) const;

    // The "Сохранить" procedure: prepareSave(), then the whole record into the Windows
    // directory's zaq.ini.
    void save();
    virtual void prepareSave() {}

    // The page's "Сохранить" button, a child of parent for the page's layout to place; it runs
    // save(). Called once, by the constructor, where the button stands in the tab order.
    QPushButton* makeSaveButton(QWidget* parent);
    QPushButton* saveButton() const { return m_saveButton; }

    // The frame drawn around the page's controls, filling the page edge to edge; the page lays
    // its controls out on it. Called once, by the constructor.
    QGroupBox* makeFrame();

    // The template's size in dialog units: the page takes it and keeps it wherever it is
    // shown. Called once, by the constructor.
    void setTemplateSize(int widthUnits, int heightUnits);

    // The "..." procedure of a folder button for an edit.
    void chooseFolderFor(QLineEdit* edit);

private:
    // How a bound edit reaches its field: what the field holds, and how to store into it.
    struct Binding {
        std::function<std::string_view()> held;
        std::function<void(std::string_view)> store;
    };
    void connectEdit(QLineEdit* edit, Binding binding);

    // The bound edits with their fields, so the folder button can store an edit's text again
    // when the chooser leaves it unchanged.
    std::vector<std::pair<QLineEdit*, Binding>> m_bindings;
    QSize m_templateUnits;
    QPushButton* m_saveButton = nullptr;
};

template <std::size_t N>
void CSettingsPage::bindEdit(QLineEdit* edit, FixedText<N>& field) {
    connectEdit(edit, Binding{[&field] { return field.view(); },
                              [&field](std::string_view cp1251) { field.assign(cp1251); }});
}

// Stores text into field unless the field shows that text already: what the operator did not
// change keeps its bytes.
template <std::size_t N>
void StoreIfChanged(const QString& text, FixedText<N>& field) {
    if (text != FromCp1251(field.view())) {
        field.assign(ToCp1251(text));
    }
}

}  // namespace zaq
