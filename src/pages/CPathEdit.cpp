#include "pages/CPathEdit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSizePolicy>

#include "pages/DialogFields.h"

namespace zaq {

CPathEdit::CPathEdit(const QString& name, QWidget* parent) : QWidget(parent) {
    // As tall as its edit and button: a row of its own never takes spare height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(name);
    m_browse = new QPushButton(QStringLiteral("..."), this);
    m_browse->setObjectName(name + QStringLiteral("Browse"));
    m_browse->setFixedSize(DialogUnits(this, 19, 16));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_edit);
    row->addWidget(m_browse);

    connect(m_browse, &QPushButton::clicked, this, &CPathEdit::browseClicked);
    // A path the program sets (from the settings or a chooser) shows its beginning, as a
    // Windows edit does; the operator's own typing keeps its cursor. Qt tells of an edit by
    // the operator just before the change itself.
    connect(m_edit, &QLineEdit::textEdited, this, [this] { m_operatorEdit = true; });
    connect(m_edit, &QLineEdit::textChanged, this, [this] {
        if (m_operatorEdit) {
            m_operatorEdit = false;
        } else {
            m_edit->setCursorPosition(0);
        }
    });
}

void CPathEdit::setSpacing(int spacing) {
    layout()->setSpacing(spacing);
}

}  // namespace zaq
