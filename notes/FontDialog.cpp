/*
 * Builds and runs the note's modal font dialog. The constructor makes the widgets in focus-chain
 * order, lays them out and wires them so that the face and size lists fill their fields and every
 * change redraws the sample label. Execute loads Font into the widgets through Load, runs exec,
 * and on acceptance writes the widgets back into Font. It keeps the preset colour and character
 * set unless the user picked them, or changed the face. Font must hold the starting font before
 * Execute and is only overwritten when the user accepts.
 */
#include "FontDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Built once on first call, so the returned reference stays valid for the program's life; these
// entries follow the colour box's first entry, "Automatisch".
const QList<std::pair<QString, QColor>>& colors()
{
    static const QList<std::pair<QString, QColor>> list = {
        {QStringLiteral("Schwarz"), QColor(0, 0, 0)},       {QStringLiteral("Dunkelrot"), QColor(128, 0, 0)},
        {QStringLiteral("Grün"), QColor(0, 128, 0)},        {QStringLiteral("Olivgrün"), QColor(128, 128, 0)},
        {QStringLiteral("Marineblau"), QColor(0, 0, 128)},  {QStringLiteral("Violett"), QColor(128, 0, 128)},
        {QStringLiteral("Blaugrün"), QColor(0, 128, 128)},  {QStringLiteral("Grau"), QColor(128, 128, 128)},
        {QStringLiteral("Silber"), QColor(192, 192, 192)},  {QStringLiteral("Rot"), QColor(255, 0, 0)},
        {QStringLiteral("Hellgrün"), QColor(0, 255, 0)},    {QStringLiteral("Gelb"), QColor(255, 255, 0)},
        {QStringLiteral("Blau"), QColor(0, 0, 255)},        {QStringLiteral("Fuchsie"), QColor(255, 0, 255)},
        {QStringLiteral("Aquamarin"), QColor(0, 255, 255)}, {QStringLiteral("Weiß"), QColor(255, 255, 255)},
    };
    return list;
}

// The index order carries meaning: an index of 2 or more is bold and an odd index is italic, so
// "Fett Kursiv" at 3 is both. Load, UpdateSample and Execute all rely on this order.
const QStringList styles = {QStringLiteral("Standard"), QStringLiteral("Kursiv"), QStringLiteral("Fett"),
                            QStringLiteral("Fett Kursiv")};

// Matches the whole text, without regard to case as Qt::MatchFixedString does, and returns the
// first hit or null when there is none, so callers can test the result.
QListWidgetItem* findItem(QListWidget* list, const QString& text)
{
    const auto found = list->findItems(text, Qt::MatchFixedString);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

// The script box lists these in this order; Load falls back to the first entry, "Westlich", when a
// font's charset is not among them.
const QList<std::pair<QString, int>>& TFontDialog::Scripts()
{
    static const QList<std::pair<QString, int>> list = {
        {QStringLiteral("Westlich"), ANSI_CHARSET},
        {QStringLiteral("Standard"), DEFAULT_CHARSET},
        {QStringLiteral("Symbol"), 2},
        {QStringLiteral("Mitteleuropäisch"), 238},
        {QStringLiteral("Kyrillisch"), 204},
        {QStringLiteral("Griechisch"), 161},
        {QStringLiteral("Türkisch"), 162},
        {QStringLiteral("Baltisch"), 186},
        {QStringLiteral("Hebräisch"), 177},
        {QStringLiteral("Arabisch"), 178},
        {QStringLiteral("Vietnamesisch"), 163},
        {QStringLiteral("Thai"), 222},
        {QStringLiteral("Japanisch"), 128},
        {QStringLiteral("Koreanisch"), 129},
        {QStringLiteral("Chinesisch (vereinfacht)"), 134},
        {QStringLiteral("Chinesisch (traditionell)"), 136},
        {QStringLiteral("OEM/DOS"), 255},
    };
    return list;
}

TFontDialog::TFontDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FontDialog1"));
    setWindowTitle(QStringLiteral("Schriftart"));
    setModal(true);
    // The parts are made in the order of the focus chain.
    buildFaceAndSize();
    QWidget* effects = buildEffects();
    QWidget* sample = buildSample();
    buildScript();
    QWidget* buttons = buildButtons();
    buildLayout(effects, sample, buttons);
    // Wired last, so filling the lists and boxes above fires none of the field or sample handlers;
    // the first sample comes from Load.
    connectParts();
}

void TFontDialog::buildFaceAndSize()
{
    m_faceEdit = new QLineEdit(this);
    m_faceEdit->setObjectName(QStringLiteral("face"));
    m_faces = new QListWidget(this);
    m_faces->setObjectName(QStringLiteral("faces"));
    m_faces->setAccessibleName(QStringLiteral("Schriftart"));
    m_faces->addItems(QFontDatabase::families());
    m_style = new QComboBox(this);
    m_style->setObjectName(QStringLiteral("style"));
    m_style->addItems(styles);
    m_sizeEdit = new QLineEdit(this);
    m_sizeEdit->setObjectName(QStringLiteral("size"));
    // An empty or partly typed field still passes the validator and reaches ChosenSize, which then
    // falls back to Font.size.
    m_sizeEdit->setValidator(new QIntValidator(1, 1638, m_sizeEdit));
    m_sizes = new QListWidget(this);
    m_sizes->setObjectName(QStringLiteral("sizes"));
    m_sizes->setAccessibleName(QStringLiteral("Größe"));
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        m_sizes->addItem(QString::number(size));
}

// Strike-out, underline and colour.
QWidget* TFontDialog::buildEffects()
{
    auto* effects = new QGroupBox(QStringLiteral("Darstellung"), this);
    m_strikeOut = new QCheckBox(QStringLiteral("&Durchgestrichen"), effects);
    m_strikeOut->setObjectName(QStringLiteral("strikeOut"));
    m_underline = new QCheckBox(QStringLiteral("&Unterstrichen"), effects);
    m_underline->setObjectName(QStringLiteral("underline"));
    m_color = new QComboBox(effects);
    m_color->setObjectName(QStringLiteral("color"));
    // This entry has no item data; UpdateSample and Execute read its invalid QVariant as the
    // automatic window-text colour.
    m_color->addItem(QStringLiteral("Automatisch"));
    for (const auto& [name, color] : colors()) {
        QPixmap swatch(12, 12);
        swatch.fill(color);
        // Each colour is kept as item data, which Load finds with findData and Execute reads back.
        m_color->addItem(QIcon(swatch), name, color);
    }
    auto* effectsLayout = new QVBoxLayout(effects);
    effectsLayout->addWidget(m_strikeOut);
    effectsLayout->addWidget(m_underline);
    auto* colorLabel = new QLabel(QStringLiteral("&Farbe:"), effects);
    colorLabel->setBuddy(m_color);
    effectsLayout->addWidget(colorLabel);
    effectsLayout->addWidget(m_color);
    return effects;
}

QWidget* TFontDialog::buildSample()
{
    auto* sampleBox = new QGroupBox(QStringLiteral("Beispiel"), this);
    m_sample = new QLabel(QStringLiteral("AaBbYyZz"), sampleBox);
    m_sample->setAlignment(Qt::AlignCenter);
    m_sample->setMinimumSize(160, 50);
    (new QVBoxLayout(sampleBox))->addWidget(m_sample);
    return sampleBox;
}

void TFontDialog::buildScript()
{
    m_script = new QComboBox(this);
    m_script->setObjectName(QStringLiteral("script"));
    for (const auto& [name, charset] : Scripts())
        m_script->addItem(name, charset);
}

QWidget* TFontDialog::buildButtons()
{
    auto* buttons = new QDialogButtonBox(this);
    // As the default button it accepts the dialog when Enter is pressed in a field.
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    return buttons;
}

void TFontDialog::buildLayout(QWidget* effects, QWidget* sample, QWidget* buttons)
{
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    // Columns are face, style and size; the sample and script box span columns 1 and 2, the
    // buttons all three.
    auto* grid = new QGridLayout(this);
    grid->addWidget(label(QStringLiteral("&Schriftart:"), m_faceEdit), 0, 0);
    grid->addWidget(label(QStringLiteral("Schrifts&til:"), m_style), 0, 1);
    grid->addWidget(label(QStringLiteral("&Größe:"), m_sizeEdit), 0, 2);
    grid->addWidget(m_faceEdit, 1, 0);
    grid->addWidget(m_style, 1, 1);
    grid->addWidget(m_sizeEdit, 1, 2);
    grid->addWidget(m_faces, 2, 0);
    grid->addWidget(m_sizes, 2, 2);
    grid->addWidget(effects, 3, 0);
    grid->addWidget(sample, 3, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("S&kript:"), m_script), 4, 1);
    grid->addWidget(m_script, 5, 1, 1, 2);
    grid->addWidget(buttons, 6, 0, 1, 3);
}

// The lists and their fields follow each other; every change shows in the sample.
void TFontDialog::connectParts()
{
    // An equal text is not set again, so no extra textChanged runs; an empty text, as when the
    // list has no current item, leaves the field alone.
    connect(m_faces, &QListWidget::currentTextChanged, this, [this](const QString& face) {
        if (!face.isEmpty() && m_faceEdit->text() != face)
            m_faceEdit->setText(face);
    });
    // Another face starts on its first script, unless the user chose one.
    connect(m_faceEdit, &QLineEdit::textChanged, this, [this] {
        // Only a box still on "Standard" (DEFAULT_CHARSET) that the user has not picked moves to
        // "Westlich" (ANSI_CHARSET) when the face text changes; any other script stays.
        if (!m_scriptPicked && m_script->currentData().toInt() == DEFAULT_CHARSET)
            m_script->setCurrentIndex(m_script->findData(ANSI_CHARSET));
    });
    // textEdited fires only for typing, not for setText, so selecting the list item here cannot
    // loop back from the list's handler into another edit.
    connect(m_faceEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (QListWidgetItem* item = findItem(m_faces, text))
            m_faces->setCurrentItem(item);
    });
    connect(m_sizes, &QListWidget::currentTextChanged, this, [this](const QString& size) {
        if (!size.isEmpty())
            m_sizeEdit->setText(size);
    });
    // activated fires only on a user's choice, unlike currentIndexChanged, so Load's
    // setCurrentIndex never sets these flags.
    connect(m_color, &QComboBox::activated, this, [this] { m_colorPicked = true; });
    connect(m_script, &QComboBox::activated, this, [this] { m_scriptPicked = true; });
    for (auto* edit : {m_faceEdit, m_sizeEdit})
        connect(edit, &QLineEdit::textChanged, this, &TFontDialog::UpdateSample);
    connect(m_style, &QComboBox::currentIndexChanged, this, &TFontDialog::UpdateSample);
    connect(m_color, &QComboBox::currentIndexChanged, this, &TFontDialog::UpdateSample);
    for (auto* box : {m_strikeOut, m_underline})
        connect(box, &QCheckBox::toggled, this, &TFontDialog::UpdateSample);
}

void TFontDialog::Load(const TFontChoice& font)
{
    // A face the list lacks goes to its top, so the list can still show it as current.
    if (!findItem(m_faces, font.name))
        m_faces->insertItem(0, font.name);
    m_faceEdit->setText(font.name);
    m_faces->setCurrentItem(findItem(m_faces, font.name));
    // Example: bold and italic give 2 + 1 = 3, "Fett Kursiv"; neither gives 0, "Standard".
    m_style->setCurrentIndex((font.bold ? 2 : 0) + (font.italic ? 1 : 0));
    m_sizeEdit->setText(QString::number(font.size));
    m_strikeOut->setChecked(font.strikeOut);
    m_underline->setChecked(font.underline);
    // An absent colour shows as "Automatisch", and so does one not in the box: findData then gives
    // -1, raised to 0.
    m_color->setCurrentIndex(font.color ? std::max(0, m_color->findData(*font.color)) : 0);
    m_script->setCurrentIndex(std::max(0, m_script->findData(font.charset)));
    // Cleared after the widgets are set, so Execute takes the colour or script from the boxes only
    // after a pick made from here on.
    m_colorPicked = m_scriptPicked = false;
    UpdateSample();
}

int TFontDialog::ChosenSize() const
{
    bool ok = false;
    const int size = m_sizeEdit->text().toInt(&ok);
    // Example: an emptied field, or one holding 0, gives the preset's size instead.
    return ok && size > 0 ? size : Font.size;
}

void TFontDialog::UpdateSample()
{
    // The face field's text is used as typed, even when no such family is installed.
    QFont sample(m_faceEdit->text());
    sample.setPointSize(ChosenSize());
    sample.setBold(m_style->currentIndex() >= 2);
    sample.setItalic(m_style->currentIndex() % 2 == 1);
    sample.setUnderline(m_underline->isChecked());
    sample.setStrikeOut(m_strikeOut->isChecked());
    m_sample->setFont(sample);
    QPalette palette = m_sample->palette();
    const QVariant color = m_color->currentData();
    // Without colour data, on the automatic entry, the sample takes the dialog's own text colour
    // instead of keeping the last picked one.
    palette.setColor(QPalette::WindowText,
                     color.isValid() ? color.value<QColor>() : this->palette().color(QPalette::WindowText));
    m_sample->setPalette(palette);
}

bool TFontDialog::Execute()
{
    // A copy, because Font only changes on acceptance; it also supplies the face, colour and
    // charset the user left alone.
    const TFontChoice preset = Font;
    Load(preset);
    // Every use starts in the face field, not on the button that closed the dialog last time.
    m_faceEdit->setFocus(Qt::OtherFocusReason);
    m_faceEdit->selectAll();
    const int result = exec();
    // Hidden, the dialog leaves the accessibility tree: without a native window it is no top-level
    // window of the program. The next use makes a new one.
    destroy();
    if (result != QDialog::Accepted)
        return false;

    TFontChoice chosen;
    // A blank or all-space face field keeps the preset's face.
    chosen.name = m_faceEdit->text().trimmed().isEmpty() ? preset.name : m_faceEdit->text().trimmed();
    chosen.size = ChosenSize();
    chosen.bold = m_style->currentIndex() >= 2;
    chosen.italic = m_style->currentIndex() % 2 == 1;
    chosen.underline = m_underline->isChecked();
    chosen.strikeOut = m_strikeOut->isChecked();
    chosen.color = preset.color;
    if (m_colorPicked) {
        const QVariant color = m_color->currentData();
        chosen.color = color.isValid() ? std::optional<QColor>(color.value<QColor>()) : std::nullopt;
    }
    chosen.charset = preset.charset;
    // The face is compared without regard to case: preset "Arial" and chosen "arial" keep the
    // preset charset unless a script was picked.
    if (m_scriptPicked || chosen.name.compare(preset.name, Qt::CaseInsensitive) != 0)
        chosen.charset = m_script->currentData().toInt();
    Font = chosen;
    return true;
}
