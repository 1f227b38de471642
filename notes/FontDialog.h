#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

// Character sets as rich text knows them.
constexpr int ANSI_CHARSET = 0;
constexpr int DEFAULT_CHARSET = 1;

// The font a font dialog starts from and reports: face, size, style, colour (none: the automatic
// window-text colour) and character set.
struct TFontChoice
{
    QString name;
    int size = 8; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::optional<QColor> color;
    int charset = DEFAULT_CHARSET;
};

// The note's font dialog: face, style, size, underline, strike-out, colour and script, with a sample.
// After Execute the font holds the chosen face, size and style; the chosen colour only if the user
// picked one, the chosen script only if the user changed it or picked another face.
class TFontDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TFontDialog(QWidget* parent);

    TFontChoice Font;
    bool Execute();

    // The script choices: German name and character set.
    static const QList<std::pair<QString, int>>& Scripts();

private:
    void buildFaceAndSize();
    QWidget* buildEffects();
    QWidget* buildSample();
    void buildScript();
    QWidget* buildButtons();
    void buildLayout(QWidget* effects, QWidget* sample, QWidget* buttons);
    void connectParts();

    void Load(const TFontChoice& font);
    void UpdateSample();
    int ChosenSize() const;

    QLineEdit* m_faceEdit;
    QListWidget* m_faces;
    QComboBox* m_style;
    QLineEdit* m_sizeEdit;
    QListWidget* m_sizes;
    QCheckBox* m_strikeOut;
    QCheckBox* m_underline;
    QComboBox* m_color;
    QComboBox* m_script;
    QLabel* m_sample;
    bool m_colorPicked = false;
    bool m_scriptPicked = false;
};
