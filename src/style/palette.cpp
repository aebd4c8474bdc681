/*
 * Holds the built-in colour themes and puts them on windows. The SOURCES table is converted to
 * QColor once, on the first call of palettes(), and findPalette searches the result by name.
 * applyPalette records the chosen name as a property of the window and then sets a matching
 * QPalette; any widget inside that window later finds its theme through paletteOf, which reads the
 * property back. The window's property is thus the only record of which theme is active.
 */
#include "palette.h"

#include <QPalette>
#include <QVariant>
#include <QWidget>

#include "oklch.h"

namespace budtick::style {
namespace {

// applyPalette writes this property and paletteNameOf reads it, so both have to use the same key.
constexpr const char* PALETTE_PROPERTY = "data-theme";

// The position in colours decides the role, so a change to the order of ColorRole needs the same
// change in every table entry. A row left out at the end still compiles: it takes the defaults of
// Oklch, which give opaque black.
struct PaletteSource {
    const char* name;
    std::array<Oklch, COLOR_ROLE_COUNT> colours;  // lightness in percent here
};

// Lightness in percent, chroma, hue in degrees, in ColorRole order.
// clang-format off: one row per entry reads best as a table
const PaletteSource SOURCES[] = {
    {"default",
     {{{95.82, 0.0152, 90.2357},
       {37.6, 0.0225, 64.3434},
       {99.14, 0.0098, 87.4695},
       {37.6, 0.0225, 64.3434},
       {99.14, 0.0098, 87.4695},
       {37.6, 0.0225, 64.3434},
       {61.8, 0.0778, 65.5444},
       {100, 0, 0},
       {88.46, 0.0302, 85.5655},
       {43.13, 0.03, 64.9288},
       {92.39, 0.019, 83.0636},
       {53.91, 0.0387, 71.1655},
       {83.48, 0.0426, 88.8064},
       {37.6, 0.0225, 64.3434},
       {54.71, 0.1438, 32.9149},
       {86.06, 0.0321, 84.5881},
       {86.06, 0.0321, 84.5881},
       {61.8, 0.0778, 65.5444},
       {92.39, 0.019, 83.0636}}}},
    {"default-dark",
     {{{27.47, 0.0139, 57.6523},
       {92.39, 0.019, 83.0636},
       {32.37, 0.0155, 59.0603},
       {92.39, 0.019, 83.0636},
       {32.37, 0.0155, 59.0603},
       {92.39, 0.019, 83.0636},
       {72.64, 0.0581, 66.6967},
       {27.47, 0.0139, 57.6523},
       {37.95, 0.0181, 57.128},
       {92.39, 0.019, 83.0636},
       {29.39, 0.0125, 62.1298},
       {79.82, 0.0243, 82.1078},
       {41.86, 0.0281, 56.3404},
       {92.39, 0.019, 83.0636},
       {54.71, 0.1438, 32.9149},
       {37.95, 0.0181, 57.128},
       {37.95, 0.0181, 57.128},
       {72.64, 0.0581, 66.6967},
       {27.47, 0.0139, 57.6523}}}},
    {"neutral",
     {{{100, 0, 0},
       {14.5, 0, 0},
       {99.5, 0, 0},
       {14.5, 0, 0},
       {100, 0, 0},
       {14.5, 0, 0},
       {20.5, 0, 0},
       {98.5, 0, 0},
       {87, 0, 0},
       {14.5, 0, 0},
       {95, 0, 0},
       {55.6, 0, 0},
       {95, 0, 0},
       {20.5, 0, 0},
       {57.7, 0.245, 27.325},
       {95, 0, 0},
       {97, 0, 0},
       {70.8, 0, 0},
       {98.5, 0, 0}}}},
    {"neutral-dark",
     {{{20.5, 0, 0},
       {98.5, 0, 0},
       {16.5, 0, 0},
       {98.5, 0, 0},
       {20.5, 0, 0},
       {98.5, 0, 0},
       {92.2, 0, 0},
       {20.5, 0, 0},
       {26.9, 0, 0},
       {98.5, 0, 0},
       {26.9, 0, 0},
       {70.8, 0, 0},
       {37.1, 0, 0},
       {98.5, 0, 0},
       {70.4, 0.191, 22.216},
       {26.9, 0, 0},
       {26.9, 0, 0},
       {55.6, 0, 0},
       {26.9, 0, 0}}}},
    {"minimal-zen",
     {{{91.95, 0.0169, 88.003},
       {23.5, 0, 0},
       {95.3, 0.0156, 86.4257},
       {23.5, 0, 0},
       {95.3, 0.0156, 86.4257},
       {23.5, 0, 0},
       {30.12, 0, 0},
       {91.69, 0.0175, 99.616},
       {86.47, 0.0201, 87.5232},
       {30.12, 0, 0},
       {83.4, 0.0232, 87.163},
       {46.88, 0.0136, 84.5932},
       {91.69, 0.0175, 99.616},
       {30.12, 0, 0},
       {57.71, 0.2152, 27.325},
       {84.34, 0.0231, 87.1621},
       {84.34, 0.0231, 87.1621},
       {30.12, 0, 0},
       {89.85, 0.0199, 87.5195}}}},
    {"minimal-zen-dark",
     {{{19.13, 0, 0},
       {91.73, 0.0133, 82.4015},
       {22.64, 0, 0},
       {91.73, 0.0133, 82.4015},
       {22.64, 0, 0},
       {91.73, 0.0133, 82.4015},
       {85.2, 0.0205, 100.631},
       {33.29, 0, 0},
       {25.2, 0, 0},
       {85.2, 0.0205, 100.631},
       {28.5, 0, 0},
       {63.48, 0.0113, 81.7875},
       {33.29, 0, 0},
       {85.2, 0.0205, 100.631},
       {63.68, 0.2078, 25.3313},
       {29.31, 0, 0},
       {29.31, 0, 0},
       {85.2, 0.0205, 100.631},
       {17.3, 0, 0}}}},
    {"sakura",
     {{{98.59, 0.0076, 48.6568},
       {42.79, 0.0265, 46.6194},
       {100, 0, 0},
       {42.79, 0.0265, 46.6194},
       {100, 0, 0},
       {42.79, 0.0265, 46.6194},
       {75.08, 0.161, 2.6024},
       {100, 0, 0},
       {94.49, 0.011, 54.4941},
       {42.79, 0.0265, 46.6194},
       {96.87, 0.0086, 44.8919},
       {66.08, 0.0272, 49.5764},
       {92.39, 0.0415, 1.1045},
       {53.67, 0.153, 7.7575},
       {62.56, 0.1933, 23.0261},
       {91.38, 0.0146, 50.7928},
       {91.38, 0.0146, 50.7928},
       {75.08, 0.161, 2.6024},
       {97.94, 0.006, 43.3363}}}},
    {"sakura-dark",
     {{{19.79, 0.0107, 39.2759},
       {91.35, 0.0123, 43.2722},
       {23.79, 0.0124, 44.5317},
       {91.35, 0.0123, 43.2722},
       {23.79, 0.0124, 44.5317},
       {91.35, 0.0123, 43.2722},
       {75.08, 0.161, 2.6024},
       {19.79, 0.0107, 39.2759},
       {26.96, 0.0148, 39.2735},
       {91.35, 0.0123, 43.2722},
       {26.96, 0.0148, 39.2735},
       {66.08, 0.0272, 49.5764},
       {29.64, 0.0372, 5.9697},
       {84.36, 0.0913, 2.8077},
       {62.56, 0.1933, 23.0261},
       {29.37, 0.0152, 45.3658},
       {29.37, 0.0152, 45.3658},
       {75.08, 0.161, 2.6024},
       {17.4, 0.0094, 42.9895}}}},
    {"sepia-sunset",
     {{{98.18, 0.0054, 95.0986},
       {34.38, 0.0269, 95.7226},
       {98.18, 0.0054, 95.0986},
       {19.08, 0.002, 106.586},
       {100, 0, 0},
       {26.71, 0.0196, 98.939},
       {61.71, 0.1375, 39.0427},
       {100, 0, 0},
       {92.45, 0.0138, 92.9892},
       {43.34, 0.0177, 98.6048},
       {93.41, 0.0153, 90.239},
       {60.59, 0.0075, 97.4233},
       {92.45, 0.0138, 92.9892},
       {26.71, 0.0196, 98.939},
       {19.08, 0.002, 106.586},
       {88.47, 0.0069, 97.3627},
       {76.21, 0.0156, 98.3528},
       {61.71, 0.1375, 39.0427},
       {96.63, 0.008, 98.8792}}}},
    {"sepia-sunset-dark",
     {{{26.79, 0.0036, 106.643},
       {80.74, 0.0142, 93.0137},
       {26.79, 0.0036, 106.643},
       {98.18, 0.0054, 95.0986},
       {30.85, 0.0035, 106.604},
       {92.11, 0.004, 106.478},
       {67.24, 0.1308, 38.7559},
       {100, 0, 0},
       {98.18, 0.0054, 95.0986},
       {30.85, 0.0035, 106.604},
       {22.13, 0.0038, 106.707},
       {77.13, 0.0169, 99.0657},
       {21.3, 0.0078, 95.4245},
       {96.63, 0.008, 98.8792},
       {63.68, 0.2078, 25.3313},
       {36.18, 0.0101, 106.893},
       {43.36, 0.0113, 100.22},
       {67.24, 0.1308, 38.7559},
       {23.57, 0.0024, 67.7077}}}},
    {"moss",
     {{{99.4, 0, 0},
       {0, 0, 0},
       {99.4, 0, 0},
       {0, 0, 0},
       {99.11, 0, 0},
       {0, 0, 0},
       {44.29, 0.0444, 134.507},
       {100, 0, 0},
       {87.89, 0.0133, 130.794},
       {13.44, 0, 0},
       {97.02, 0, 0},
       {62.34, 0, 0},
       {64.11, 0.0666, 130.126},
       {98.5, 0.001, 106.423},
       {49.26, 0.1864, 26.2192},
       {93, 0.0094, 286.216},
       {94.01, 0, 0},
       {78.3, 0.0384, 132.737},
       {97.77, 0.0051, 247.876}}}},
    {"moss-dark",
     {{{11.73, 0.009, 73.4751},
       {97.96, 0.0017, 67.8026},
       {16.09, 0.0115, 80.9823},
       {97.96, 0.0017, 67.8026},
       {14.05, 0.0109, 88.4982},
       {97.96, 0.0017, 67.8026},
       {44.29, 0.0444, 134.507},
       {100, 0, 0},
       {25.1, 0.0148, 76.2105},
       {91.98, 0.0075, 80.7204},
       {22.03, 0.0129, 77.9565},
       {65.11, 0.0081, 80.7132},
       {78.3, 0.0384, 132.737},
       {9.86, 0.0063, 72.5271},
       {49.26, 0.1864, 26.2192},
       {28.06, 0.0246, 82.6847},
       {19.94, 0.0155, 75.9533},
       {78.3, 0.0384, 132.737},
       {9.86, 0.0063, 72.5271}}}},
};
// clang-format on

QColor toQColor(const Oklch& percent)
{
    // The table gives lightness in percent while oklchToSrgb expects 0 to 1, so 95.82 becomes
    // 0.9582. Chroma and hue pass unchanged, and rows that name no alpha are opaque.
    const Srgb rgb = oklchToSrgb({percent.l / 100.0, percent.c, percent.h, percent.alpha});
    return QColor::fromRgbF(static_cast<float>(rgb.r), static_cast<float>(rgb.g), static_cast<float>(rgb.b),
                            static_cast<float>(rgb.alpha));
}

// Maps the theme's roles onto Qt's, so that standard widgets follow the theme without code of
// their own. Several Qt roles share one colour: Mid and Dark both take Border. Tooltips swap
// Foreground and Background to stand out from the window. Roles not set here, such as Link, keep
// what a default-constructed QPalette gives them.
QPalette toQPalette(const Palette& palette)
{
    QPalette qt;
    // QPalette::All covers the active, inactive and disabled groups, so a window keeps its colours
    // when it loses focus.
    const auto set = [&qt](QPalette::ColorRole role, const QColor& color) { qt.setColor(QPalette::All, role, color); };
    set(QPalette::Window, palette.color(ColorRole::Background));
    set(QPalette::WindowText, palette.color(ColorRole::Foreground));
    set(QPalette::Base, palette.color(ColorRole::Background));
    set(QPalette::AlternateBase, palette.color(ColorRole::Muted));
    set(QPalette::Text, palette.color(ColorRole::Foreground));
    set(QPalette::PlaceholderText, palette.color(ColorRole::MutedForeground));
    set(QPalette::Button, palette.color(ColorRole::Secondary));
    set(QPalette::ButtonText, palette.color(ColorRole::SecondaryForeground));
    set(QPalette::Highlight, palette.color(ColorRole::Primary));
    set(QPalette::HighlightedText, palette.color(ColorRole::PrimaryForeground));
    set(QPalette::ToolTipBase, palette.color(ColorRole::Foreground));
    set(QPalette::ToolTipText, palette.color(ColorRole::Background));
    set(QPalette::Mid, palette.color(ColorRole::Border));
    set(QPalette::Light, palette.color(ColorRole::Card));
    set(QPalette::Dark, palette.color(ColorRole::Border));
    // These three calls must follow the ones above: a later call with QPalette::All would
    // overwrite the disabled group again. Only the text colours differ for disabled widgets; their
    // backgrounds stay the same.
    qt.setColor(QPalette::Disabled, QPalette::Text, palette.color(ColorRole::MutedForeground));
    qt.setColor(QPalette::Disabled, QPalette::WindowText, palette.color(ColorRole::MutedForeground));
    qt.setColor(QPalette::Disabled, QPalette::ButtonText, palette.color(ColorRole::MutedForeground));
    return qt;
}

}  // namespace

// The colours must already be in ColorRole order, as palettes() supplies them.
Palette::Palette(std::string name, std::array<QColor, COLOR_ROLE_COUNT> colors)
    : m_name(std::move(name))
    , m_colors(colors)
{
}

QColor Palette::color(ColorRole role, double opacity) const
{
    QColor c = color(role);
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

// The list is built on the first call, and C++ guarantees that this happens once even if threads
// race for it. It is const afterwards, so its elements never move, and the pointers and references
// given out by findPalette and paletteOf stay valid until the program's statics are destroyed.
const std::vector<Palette>& palettes()
{
    static const std::vector<Palette> all = [] {
        std::vector<Palette> result;
        for (const PaletteSource& source : SOURCES) {
            std::array<QColor, COLOR_ROLE_COUNT> colors;
            for (std::size_t i = 0; i < COLOR_ROLE_COUNT; ++i)
                colors[i] = toQColor(source.colours[i]);
            result.emplace_back(source.name, colors);
        }
        return result;
    }();
    return all;
}

// The match is exact and case-sensitive, so "default" does not find "default-dark". An unknown
// name gives null, which callers have to check.
const Palette* findPalette(std::string_view name)
{
    for (const Palette& palette : palettes()) {
        if (palette.name() == name)
            return &palette;
    }
    return nullptr;
}

// Expects a top-level widget: the name is stored on the widget passed in, but paletteOf reads it
// from that widget's window(). A null window is ignored. An unknown name is stored as given, and
// the colours then fall back to DEFAULT_PALETTE.
void applyPalette(QWidget* window, std::string_view paletteName)
{
    if (!window)
        return;
    // The name has to be stored before setPalette, because paletteOf below reads it, and so does
    // any child that asks for its theme while handling the palette change. The length is passed
    // along since a string_view need not end in a null character.
    window->setProperty(PALETTE_PROPERTY,
                        QString::fromUtf8(paletteName.data(), static_cast<qsizetype>(paletteName.size())));
    // Setting the Qt palette sends PaletteChange to every child, which repaints it.
    window->setPalette(toQPalette(paletteOf(window)));
}

// Looks at the top-level window, so child widgets need no property of their own. A dialog is its
// own window even when it has a parent, and so needs its own applyPalette call. The result is
// empty for a null widget and for a window that never had a palette applied.
std::string paletteNameOf(const QWidget* widget)
{
    const QWidget* window = widget ? widget->window() : nullptr;
    return window ? window->property(PALETTE_PROPERTY).toString().toStdString() : std::string();
}

// Gives a usable palette for any widget, null included, so painting code needs no check of its
// own.
const Palette& paletteOf(const QWidget* widget)
{
    if (const Palette* palette = findPalette(paletteNameOf(widget)))
        return *palette;
    // DEFAULT_PALETTE must be one of the names in SOURCES, because the result is dereferenced
    // without a test. Renaming that entry means changing the constant too.
    return *findPalette(DEFAULT_PALETTE);
}

}  // namespace budtick::style
