#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class QDialog;
class QFont;
class QLayout;
class QLineEdit;
class QSize;
class QString;
class QWidget;

namespace zaq {

// What the pages' dialogs share: they store nothing until OK, so their edits are not bound to
// Settings, and what does not fit a field is refused on OK rather than cut.

// What a "..." button hands the folder chooser: the edit's first 255 characters (UTF-8), never
// half of a surrogate pair.
std::string FolderChooserStart(const QLineEdit* edit);

// The "..." procedure for an edit of a dialog: the chooser opens at the edit's text; a chosen
// folder replaces it, a cancelled chooser leaves it.
void ChooseFolderInto(QLineEdit* edit);

// Length of text as its cp1251 field counts it.
std::size_t FieldLength(const QString& text);

// True when text fits capacity characters; otherwise a warning box (UTF-8 what and caption)
// tells the operator how many fit, and false.
bool FitsField(const QString& text, std::size_t capacity, std::string_view what,
               std::string_view caption);

// The first character of text that cp1251 lacks, as the message shows it: «ü» (U+00FC), or
// the code alone for one that cannot be seen; empty when cp1251 holds the whole text.
QString CharacterWithoutCp1251(const QString& text);

// True unless text would read back as the lists' deletion marker; then a warning box (UTF-8
// what and caption) says why it cannot be taken, and false.
bool NotDeletionMarker(const QString& text, std::string_view what, std::string_view caption);

// A size in the dialog units of the widget's font, converted as Windows converts them.
QSize DialogUnits(const QWidget* widget, int x, int y);

// How wide a window must be for its title bar to show caption whole: window managers draw it
// in a bold font about the size of the dialog font, beside the window's icon and up to three
// buttons.
int TitleBarWidth(const QString& caption, const QFont& font);

// No less than TitleBarWidth, measured in font itself: a bold face is never half as wide or
// as high again as its regular one. A window known to be this wide needs no title measure,
// which loads the bold font.
int TitleBarWidthAtMost(const QString& caption, const QFont& font);

// Gives a dialog the size of its template in dialog units and keeps it there (the templates
// have no sizing border); wider where its title bar needs it for the caption, and larger
// where a large font makes its layout need more.
void TakeTemplateSize(QDialog* dialog, int widthUnits, int heightUnits);

// The margins and spacing of a dialog's layout, as close as the templates set their controls:
// 7 dialog units at the sides, verticalMargin above and below.
void SetTemplateSpacing(QLayout* layout, const QWidget* widget, int verticalMargin = 5);

}  // namespace zaq
