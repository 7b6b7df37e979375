#include "vcl/Controls.h"
#include "vcl/ErrorBox.h"
#include "vcl/Resources.h"
#include "vcl/ScreenReader.h"
#include "vcl/Widgets.h"

#include <QApplication>
#include <QBuffer>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPointer>

#include <algorithm>

QColor ToQColor(TColor Color) {
    if (Color == clBtnFace) return QApplication::palette().color(QPalette::Button);
    if (Color == clWindowText) return QApplication::palette().color(QPalette::WindowText);
    return QColor((Color >> 16) & 0xFF, (Color >> 8) & 0xFF, Color & 0xFF);
}

namespace {
TColor Plain(const QColor& Color) {
    return TColor(Color.red()) << 16 | TColor(Color.green()) << 8 | TColor(Color.blue());
}
} // namespace

QColor TextColorOn(TColor Text, TColor Face) {
    const QPalette palette = QApplication::palette();
    const QColor fallback =
        palette.color(Face == clBtnFace ? QPalette::ButtonText : QPalette::WindowText);
    return ToQColor(
        ReadableTextColor(Plain(ToQColor(Text)), Plain(ToQColor(Face)), Plain(fallback)));
}

QFont ToQFont(const TFont& Font) {
    // "System" is the desktop's own UI face; DejaVu Sans is the nearest one installed.
    QFont f(QString::fromStdString(Font.Name == "System" ? "DejaVu Sans" : Font.Name));
    if (Font.Height > 0) f.setPixelSize(Font.Height);
    f.setBold((Font.Style & fsBold) != 0);
    return f;
}

TShiftState ShiftOf(Qt::KeyboardModifiers Mods) {
    TShiftState shift = 0;
    if (Mods & Qt::ShiftModifier) shift |= ssShift;
    if (Mods & Qt::AltModifier) shift |= ssAlt;
    if (Mods & Qt::ControlModifier) shift |= ssCtrl;
    return shift;
}

void ControlLink::MouseDown(QMouseEvent* Event) {
    if (!control || !control->OnMouseDown) return;
    TMouseButton button;
    switch (Event->button()) {
    case Qt::LeftButton:
        button = mbLeft;
        break;
    case Qt::RightButton:
        button = mbRight;
        break;
    case Qt::MiddleButton:
        button = mbMiddle;
        break;
    default:
        return;
    }
    TShiftState shift = ShiftOf(Event->modifiers());
    const Qt::MouseButtons held = Event->buttons();
    if (held & Qt::LeftButton) shift |= ssLeft;
    if (held & Qt::RightButton) shift |= ssRight;
    if (held & Qt::MiddleButton) shift |= ssMiddle;
    const QPoint p = Event->position().toPoint();
    CallHandler(control->OnMouseDown, control, button, shift, p.x(), p.y());
}

// ---- TControl

struct TControl::Impl {
    QPointer<QWidget> widget; // Qt may destroy it first, with its parent widget
    bool visible = true;
};

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), d(std::make_unique<Impl>()) {}

TControl::~TControl() {
    // Owned components go while this control's widget still stands.
    DestroyComponents();
    QWidget* w = d->widget.data();
    if (!w) return;
    for (QObject* child : w->children())
        if (auto* link = dynamic_cast<ControlLink*>(child); link && link->Control())
            link->Control()->parent = nullptr;
    if (auto* link = dynamic_cast<ControlLink*>(w)) link->Detach();
    delete w;
}

QWidget* TControl::Widget() const {
    return d->widget.data();
}

void TControl::SetWidget(std::unique_ptr<QWidget> W) {
    delete d->widget.data();
    d->widget = W.release(); // owned through d->widget; freed in ~TControl
}

int TControl::GetLeft() const {
    return d->widget ? d->widget->x() : 0;
}
int TControl::GetTop() const {
    return d->widget ? d->widget->y() : 0;
}
int TControl::GetWidth() const {
    return d->widget ? d->widget->width() : 0;
}
int TControl::GetHeight() const {
    return d->widget ? d->widget->height() : 0;
}

void TControl::SetGeometry(const QRect& Bounds) {
    QWidget* w = Widget();
    if (!w) return;
    const QRect old = w->geometry();
    w->setGeometry(Bounds);
    if (LiesOnParent(w, old) != LiesOnParent(w, Bounds)) ShowIfSeen();
    if (old.size() != Bounds.size()) // children may now lie on it, or off it
        for (QObject* child : w->children())
            if (auto* link = dynamic_cast<ControlLink*>(child); link && link->Control())
                link->Control()->ShowIfSeen();
    AnnounceMove(w, old, static_cast<bool>(OnGetAccessibleDescription));
}

void TControl::SetLeft(int V) {
    if (QWidget* w = Widget()) SetGeometry(QRect(V, w->y(), w->width(), w->height()));
}
void TControl::SetTop(int V) {
    if (QWidget* w = Widget()) SetGeometry(QRect(w->x(), V, w->width(), w->height()));
}
void TControl::SetWidth(int V) {
    if (QWidget* w = Widget()) SetGeometry(QRect(w->x(), w->y(), V, w->height()));
}
void TControl::SetHeight(int V) {
    if (QWidget* w = Widget()) SetGeometry(QRect(w->x(), w->y(), w->width(), V));
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    QWidget* w = Widget();
    if (!w) return;
    if (w->isWindow()) { // a form: its setters know about the frame
        SetLeft(ALeft);
        SetTop(ATop);
        SetWidth(AWidth);
        SetHeight(AHeight);
    } else {
        SetGeometry(QRect(ALeft, ATop, AWidth, AHeight));
    }
}

bool TControl::GetVisible() const {
    return d->visible;
}

void TControl::SetVisible(bool V) {
    d->visible = V;
    ShowIfSeen();
    if (V) AnnounceCellsChanged(Widget()); // its cells changed unheard while it was hidden
}

void TControl::ShowIfSeen() {
    // Without a parent the widget would become a window of its own: it waits hidden. A
    // widget that lies wholly outside its parent stays hidden too, so that hiding and
    // showing the parent concerns only the children that can be seen.
    if (QWidget* w = Widget(); w && w->parentWidget())
        w->setVisible(d->visible && LiesOnParent(w, w->geometry()));
}

String TControl::GetCaption() const {
    return caption;
}

void TControl::SetCaption(String V) {
    caption = std::move(V);
    AppearanceChanged();
    AnnounceNameChange(Widget());
}

String TControl::GetAccessibleName() {
    String name = AccessibleName;
    if (name.empty()) name = QString::fromStdString(caption).trimmed().toStdString();
    // Asked from Qt's accessibility code: an error must not unwind through it.
    CallHandler(OnGetAccessibleName, this, name);
    return name;
}

String TControl::GetAccessibleDescription() {
    String description;
    CallHandler(OnGetAccessibleDescription, this, description);
    return description;
}

void TControl::SetAccessibleGrid(int Rows, int Columns) {
    gridRows = std::max(Rows, 0);
    gridColumns = std::max(Columns, 0);
    AnnounceCellsChanged(Widget());
}

void TControl::Announce(const String& Text) {
    ::Announce(Widget(), QString::fromStdString(Text));
}

bool TControl::ScreenReaderListening() {
    return ScreenReaderListens();
}

void TControl::SetColor(TColor V) {
    color = V;
    AppearanceChanged();
}

void TControl::SetFont(TFont V) {
    font = std::move(V);
    AppearanceChanged();
}

QList<ButtonWidget*> TabStops(QWidget* Window) {
    QList<ButtonWidget*> buttons = Window->findChildren<ButtonWidget*>();
    std::stable_sort(
        buttons.begin(), buttons.end(),
        [](const ButtonWidget* a, const ButtonWidget* b) { return a->TabOrder < b->TabOrder; });
    return buttons;
}

namespace {
// Keeps Qt's focus chain in tab order as far as Qt manages (it cannot swap two
// neighbours); Tab itself is handled by the form, which does not rely on the chain.
void ChainTabOrder(QWidget* Window) {
    const QList<ButtonWidget*> buttons = TabStops(Window);
    for (qsizetype i = 0; i + 1 < buttons.size(); ++i)
        QWidget::setTabOrder(buttons[i], buttons[i + 1]);
}
} // namespace

void TControl::SetParent(TControl* V) {
    parent = V;
    QWidget* w = Widget();
    if (!w) return;
    const QRect bounds = w->geometry();
    w->setParent(V ? V->Widget() : nullptr);
    w->setGeometry(bounds);
    ShowIfSeen();
    ChainTabOrder(w->window());
}

void TControl::Repaint() {
    if (QWidget* w = Widget()) w->repaint();
}

TPoint TControl::ClientToScreen(TPoint P) const {
    if (!d->widget) return P;
    const QPoint g = d->widget->mapToGlobal(QPoint(P.X, P.Y));
    return {g.x(), g.y()};
}

void MoveWindow(TControl* Control, int X, int Y, int Width, int Height, bool Repaint) {
    Control->SetBounds(X, Y, Width, Height);
    if (Repaint) Control->Repaint();
}

// ---- TPanel

PanelWidget::PanelWidget(TPanel* Panel) : ControlLink(Panel), panel(Panel) {
    setAttribute(Qt::WA_OpaquePaintEvent); // every pixel is painted below
    setFocusPolicy(Qt::NoFocus);
}

namespace {
// One bevel ring just inside Area, which then shrinks past it.
void DrawBevel(QPainter& P, QRect& Area, TBevelCut Cut) {
    if (Cut == bvNone || Area.isEmpty()) return;
    const QColor light(255, 255, 255), dark(128, 128, 128);
    const QColor& topLeft = Cut == bvRaised ? light : dark;
    const QColor& bottomRight = Cut == bvRaised ? dark : light;
    P.fillRect(QRect(Area.left(), Area.top(), Area.width(), 1), topLeft);
    P.fillRect(QRect(Area.left(), Area.top(), 1, Area.height()), topLeft);
    P.fillRect(QRect(Area.left(), Area.bottom(), Area.width(), 1), bottomRight);
    P.fillRect(QRect(Area.right(), Area.top(), 1, Area.height()), bottomRight);
    Area.adjust(1, 1, -1, -1);
}
} // namespace

void PanelWidget::paintEvent(QPaintEvent*) {
    if (!control) return;
    QPainter p(this);
    QRect area = rect();
    p.fillRect(area, ToQColor(panel->GetColor()));
    DrawBevel(p, area, panel->BevelOuter());
    DrawBevel(p, area, panel->BevelInner());
    const QString text = QString::fromStdString(panel->GetCaption()).trimmed();
    if (text.isEmpty() || area.isEmpty()) return;
    const TFont font = panel->GetFont();
    p.setFont(ToQFont(font));
    p.setPen(TextColorOn(font.Color, panel->GetColor()));
    p.setClipRect(area);
    p.drawText(area, Qt::AlignCenter, text);
}

void PanelWidget::PressLeft() {
    const QPointF at = QRectF(rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    MouseDown(&press);
}

void PanelWidget::mousePressEvent(QMouseEvent* Event) {
    MouseDown(Event);
    Event->accept(); // a press belongs to the control under the pointer alone
}

TPanel::TPanel(TComponent* AOwner) : TControl(AOwner) {
    SetWidget(std::make_unique<PanelWidget>(this));
    Widget()->resize(185, 41);
}

void TPanel::SetBevelOuter(TBevelCut V) {
    bevelOuter = V;
    AppearanceChanged();
}

void TPanel::SetBevelInner(TBevelCut V) {
    bevelInner = V;
    AppearanceChanged();
}

void TPanel::AppearanceChanged() {
    if (QWidget* w = Widget()) w->update();
}

// ---- TBitBtn

ButtonWidget::ButtonWidget(TControl* Button) : ControlLink(Button) {
    QObject::connect(this, &QPushButton::clicked, this, [this] {
        if (control) CallHandler(control->OnClick, control);
    });
}

void ButtonWidget::changeEvent(QEvent* Event) {
    QPushButton::changeEvent(Event);
    // The desktop's palette changed (a switch to a dark style): the face and the caption's
    // colour are explicit roles of this button's palette, so they are chosen again. Setting
    // them changes the palette once more; that change is this one's own.
    if (Event->type() != QEvent::PaletteChange || !control || choosingColours) return;
    choosingColours = true;
    control->PaletteChanged();
    choosingColours = false;
}

void ButtonWidget::mousePressEvent(QMouseEvent* Event) {
    MouseDown(Event);
    QPushButton::mousePressEvent(Event);
    Event->accept(); // the button ignores other buttons; they must not reach its parent
}

TBitBtn::TBitBtn(TComponent* AOwner) : TControl(AOwner) {
    SetWidget(std::make_unique<ButtonWidget>(this));
    Widget()->resize(75, 25);
    AppearanceChanged();
}

void TBitBtn::AppearanceChanged() {
    auto* button = static_cast<ButtonWidget*>(Widget());
    if (!button) return;
    button->setText(QString::fromStdString(caption));
    button->setFont(ToQFont(font));
    QPalette pal = button->palette();
    pal.setColor(QPalette::Button, ToQColor(color));
    pal.setColor(QPalette::ButtonText, TextColorOn(font.Color, color));
    button->setPalette(pal);
}

void TBitBtn::SetTabOrder(int V) {
    tabOrder = V;
    if (auto* button = static_cast<ButtonWidget*>(Widget())) {
        button->TabOrder = V;
        ChainTabOrder(button->window());
    }
}

bool TBitBtn::GetEnabled() const {
    const QWidget* w = Widget();
    return w && !w->testAttribute(Qt::WA_ForceDisabled);
}

void TBitBtn::SetEnabled(bool V) {
    if (QWidget* w = Widget()) w->setEnabled(V);
}

namespace {
// One image of a glyph strip, its transparent colour cleared.
QPixmap GlyphImage(const QImage& Strip, int Index, int Width, QRgb Transparent) {
    QImage image =
        Strip.copy(Index * Width, 0, Width, Strip.height()).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (Transparent & 0xFFFFFF)) line[x] = 0;
    }
    return QPixmap::fromImage(image);
}
} // namespace

QImage ReadBmp(const void* Data, std::size_t Size) {
    QByteArray bytes =
        QByteArray::fromRawData(static_cast<const char*>(Data), static_cast<qsizetype>(Size));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "BMP");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

namespace {
// Adds the images of an embedded glyph strip to Icon, drawn for the device pixel ratio
// Scale; the size of one image in device-independent pixels, or an empty size.
QSize AddGlyphs(QIcon& Icon, const String& ResourceName, int NumGlyphs, int Scale) {
    HRSRC res = FindResource(ResourceName.c_str(), "BMP");
    if (!res) return {};
    const QImage strip = ReadBmp(LockResource(LoadResource(res)), SizeofResource(res));
    if (strip.isNull()) return {};
    const int width = strip.width() / NumGlyphs;
    if (width < 1 || strip.height() < 1) return {};
    const QRgb transparent = strip.pixel(0, strip.height() - 1);
    for (int i = 0; i < std::min(NumGlyphs, 2); ++i) {
        QPixmap image = GlyphImage(strip, i, width, transparent);
        image.setDevicePixelRatio(Scale);
        Icon.addPixmap(image, i == 0 ? QIcon::Normal : QIcon::Disabled);
    }
    return QSize(width, strip.height()) / Scale;
}
} // namespace

void TBitBtn::LoadGlyph(const char* ResourceName, int NumGlyphs) {
    auto* button = static_cast<ButtonWidget*>(Widget());
    if (!button || !ResourceName || NumGlyphs < 1) return;
    QIcon icon;
    const QSize size = AddGlyphs(icon, ResourceName, NumGlyphs, 1);
    if (size.isEmpty()) return;
    // A picture drawn twice as fine, where there is one, for screens that scale by 2.
    AddGlyphs(icon, String(ResourceName) + "@2X", NumGlyphs, 2);
    button->setIcon(icon);
    button->setIconSize(size);
}
