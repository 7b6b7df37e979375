#include "vcl/ScreenReaderGate.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QPointer>
#include <QTimer>

#include <array>
#include <string_view>

namespace {

// Where Qt's AT-SPI bridge answers for the program's accessible objects: one object
// for the whole tree, on the accessibility bus's connection.
const QString Tree = QStringLiteral("/org/a11y/atspi/accessible");
const QString Root = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString Bus = QStringLiteral("a11y");
constexpr std::string_view Prefix = "org.a11y.atspi.";
const QString Properties = QStringLiteral("org.freedesktop.DBus.Properties");

// A method a client may call: its interface (past "org.a11y.atspi."), its name, and the
// types of its arguments.
struct Method {
    std::string_view interface, name, signature;
};

// Calls the bridge answers safely, with arguments of these types and no others. The
// bridge reads arguments by position without checking that they are there, dereferences
// the table of a cell that is no table, and makes a string of any length a client asks
// for: a call that is not here never reaches it. Setters of the window's place and size
// and every text edit are left out: the program has nothing a client may edit.
constexpr std::array Methods = {
    Method{"Accessible", "GetChildAtIndex", "i"},
    Method{"Accessible", "GetChildren", ""},
    Method{"Accessible", "GetIndexInParent", ""},
    Method{"Accessible", "GetRelationSet", ""},
    Method{"Accessible", "GetRole", ""},
    Method{"Accessible", "GetRoleName", ""},
    Method{"Accessible", "GetLocalizedRoleName", ""},
    Method{"Accessible", "GetState", ""},
    Method{"Accessible", "GetAttributes", ""},
    Method{"Accessible", "GetApplication", ""},
    Method{"Accessible", "GetInterfaces", ""},
    Method{"Application", "GetLocale", "u"},
    Method{"Component", "Contains", "iiu"},
    Method{"Component", "GetAccessibleAtPoint", "iiu"},
    Method{"Component", "GetExtents", "u"},
    Method{"Component", "GetPosition", "u"},
    Method{"Component", "GetSize", ""},
    Method{"Component", "GetLayer", ""},
    Method{"Component", "GetMDIZOrder", ""},
    Method{"Component", "GrabFocus", ""},
    Method{"Component", "GetAlpha", ""},
    Method{"Action", "GetDescription", "i"},
    Method{"Action", "GetName", "i"},
    Method{"Action", "GetLocalizedName", "i"},
    Method{"Action", "GetKeyBinding", "i"},
    Method{"Action", "GetActions", ""},
    Method{"Action", "DoAction", "i"},
    Method{"Table", "GetAccessibleAt", "ii"},
    Method{"Table", "GetIndexAt", "ii"},
    Method{"Table", "GetRowAtIndex", "i"},
    Method{"Table", "GetColumnAtIndex", "i"},
    Method{"Table", "GetRowDescription", "i"},
    Method{"Table", "GetColumnDescription", "i"},
    Method{"Table", "GetRowExtentAt", "ii"},
    Method{"Table", "GetColumnExtentAt", "ii"},
    Method{"Table", "GetRowHeader", "i"},
    Method{"Table", "GetColumnHeader", "i"},
    Method{"Table", "GetSelectedRows", ""},
    Method{"Table", "GetSelectedColumns", ""},
    Method{"Table", "IsRowSelected", "i"},
    Method{"Table", "IsColumnSelected", "i"},
    Method{"Table", "IsSelected", "ii"},
    Method{"Table", "AddRowSelection", "i"},
    Method{"Table", "AddColumnSelection", "i"},
    Method{"Table", "RemoveRowSelection", "i"},
    Method{"Table", "RemoveColumnSelection", "i"},
    Method{"Table", "GetRowColumnExtentsAtIndex", "i"},
    Method{"TableCell", "GetRowHeaderCells", ""},
    Method{"TableCell", "GetColumnHeaderCells", ""},
    Method{"TableCell", "GetRowColumnSpan", ""},
};

// Properties a client may read, by interface.
constexpr std::array ReadableProperties = {
    Method{"Accessible", "Name", ""},
    Method{"Accessible", "Description", ""},
    Method{"Accessible", "Parent", ""},
    Method{"Accessible", "ChildCount", ""},
    Method{"Application", "ToolkitName", ""},
    Method{"Application", "Version", ""},
    Method{"Application", "Id", ""},
    Method{"Action", "NActions", ""},
    Method{"Table", "NRows", ""},
    Method{"Table", "NColumns", ""},
    Method{"Table", "Caption", ""},
    Method{"Table", "Summary", ""},
    Method{"Table", "NSelectedRows", ""},
    Method{"Table", "NSelectedColumns", ""},
    Method{"TableCell", "ColumnSpan", ""},
    Method{"TableCell", "RowSpan", ""},
    Method{"TableCell", "Position", ""},
    Method{"TableCell", "Table", ""},
};

std::string_view View(const QByteArray& Text) {
    return {Text.constData(), static_cast<size_t>(Text.size())};
}

// The AT-SPI interface named, past its prefix, or empty for one that is not AT-SPI's.
QByteArray Short(const QString& Interface) {
    const QByteArray name = Interface.toLatin1();
    return name.startsWith(Prefix.data()) ? name.mid(static_cast<qsizetype>(Prefix.size()))
                                          : QByteArray();
}

// The object a path names, as the bridge finds it.
QAccessibleInterface* ObjectAt(const QString& Path) {
    if (Path == Root) return QAccessible::queryAccessibleInterface(QCoreApplication::instance());
    const QStringList parts = Path.split(u'/');
    if (parts.size() != 6) return nullptr;
    bool ok = false;
    const QAccessible::Id id = parts.at(5).toUInt(&ok);
    return ok ? QAccessible::accessibleInterface(id) : nullptr;
}

// Whether the object offers an interface: as the bridge lists them to clients.
bool Offers(QAccessibleInterface* Object, bool IsRoot, std::string_view Interface) {
    if (Interface == "Accessible") return true;
    if (Interface == "Application") return IsRoot;
    if (Interface == "Component") {
        if (IsRoot) return false;
        const QAccessible::Role role = Object->role();
        return !Object->rect().isEmpty() ||
               (Object->object() && Object->object()->isWidgetType()) ||
               role == QAccessible::ListItem || role == QAccessible::Cell ||
               role == QAccessible::TreeItem || role == QAccessible::Row;
    }
    if (Interface == "Action") return Object->actionInterface() != nullptr;
    if (Interface == "Table") return Object->tableInterface() != nullptr;
    if (Interface == "TableCell") return Object->tableCellInterface() != nullptr;
    return false; // text, editable text, value: nothing of the program's offers them
}

// The types of a call's arguments, as D-Bus writes them ("ii", "ssv"); '?' stands for a
// type no method here takes (arrays, structures, dictionaries).
QByteArray Signature(const QList<QVariant>& Args) {
    QByteArray types;
    for (const QVariant& arg : Args) {
        const int type = arg.userType();
        types += type == QMetaType::Int                ? 'i'
                 : type == QMetaType::UInt             ? 'u'
                 : type == QMetaType::QString          ? 's'
                 : type == QMetaType::Bool             ? 'b'
                 : type == qMetaTypeId<QDBusVariant>() ? 'v'
                                                       : '?';
    }
    return types;
}

// A kind of coordinates AT-SPI knows: the screen's, the window's, the parent's.
bool CoordinateKind(const QVariant& V) {
    return V.toUInt() <= 2;
}

} // namespace

const char* ScreenReaderCallRefusal(const QDBusMessage& Message) {
    const QString path = Message.path();
    QAccessibleInterface* object = ObjectAt(path);
    if (!object || !object->isValid()) return "no such object";
    const bool isRoot = path == Root;
    const QByteArray member = Message.member().toLatin1();
    const QList<QVariant> args = Message.arguments();
    const QByteArray signature = Signature(args);

    if (Message.interface() == Properties) {
        const bool get = member == "Get" && signature == "ss";
        const bool setId = member == "Set" && signature == "ssv" && isRoot;
        if (!get && !setId) return "no such property call";
        const QByteArray interface = Short(args.at(0).toString());
        const QByteArray name = args.at(1).toString().toLatin1();
        if (setId) {
            if (interface != "Application" || name != "Id") return "read-only";
            const int type = qvariant_cast<QDBusVariant>(args.at(2)).variant().typeId();
            return type == QMetaType::Int || type == QMetaType::UInt ? nullptr : "wrong arguments";
        }
        if (!Offers(object, isRoot, View(interface))) return "interface not offered";
        for (const Method& p : ReadableProperties)
            if (p.interface == View(interface) && p.name == View(name)) return nullptr;
        return "no such property";
    }
    if (Message.interface() == QLatin1String("org.freedesktop.DBus.Introspectable"))
        return member == "Introspect" && signature.isEmpty() ? nullptr : "no such method";

    const QByteArray interface = Short(Message.interface());
    if (interface.isEmpty() || !Offers(object, isRoot, View(interface)))
        return "interface not offered";
    for (const Method& m : Methods) {
        if (m.interface != View(interface) || m.name != View(member)) continue;
        if (m.signature != View(signature)) return "wrong arguments";
        if (interface == "Component" && !signature.isEmpty() && signature.endsWith('u') &&
            !CoordinateKind(args.last()))
            return "no such kind of coordinates";
        return nullptr;
    }
    return "no such method";
}

namespace {

// Stands in front of the bridge's object: a call it cannot answer safely is refused
// with an error; every other call goes on to the bridge.
class Gate : public QDBusVirtualObject {
  public:
    Gate(QDBusVirtualObject* Bridge, QObject* Parent)
        : QDBusVirtualObject(Parent), bridge(Bridge) {}

    QString introspect(const QString& Path) const override {
        return bridge ? bridge->introspect(Path) : QString();
    }

    bool handleMessage(const QDBusMessage& Message, const QDBusConnection& Connection) override {
        if (!bridge) return false;
        if (const char* why = ScreenReaderCallRefusal(Message)) {
            if (!Message.isReplyRequired()) return true;
            QDBusConnection(Connection)
                .send(Message.createErrorReply(QDBusError::NotSupported, QString::fromLatin1(why)));
            return true;
        }
        // The bridge takes the application's id without a reply: the caller would wait
        // for one until its timeout.
        if (Message.interface() == Properties && Message.member() == QLatin1String("Set")) {
            const bool taken = bridge->handleMessage(Message, Connection);
            if (taken && Message.isReplyRequired())
                QDBusConnection(Connection).send(Message.createReply());
            return taken;
        }
        return bridge->handleMessage(Message, Connection);
    }

  private:
    QPointer<QDBusVirtualObject> bridge;
};

QPointer<Gate> gate;

// Puts the gate in front of the bridge once the bridge has registered its object.
void PlaceGate() {
    if (gate) return;
    QDBusConnection bus(Bus);
    if (!bus.isConnected()) return;
    auto* bridge = qobject_cast<QDBusVirtualObject*>(bus.objectRegisteredAt(Tree));
    if (!bridge) return;
    bus.unregisterObject(Tree);
    auto* made = new Gate(bridge, bridge);
    if (bus.registerVirtualObject(Tree, made, QDBusConnection::SubPath)) {
        gate = made;
        return;
    }
    delete made;
    bus.registerVirtualObject(Tree, bridge, QDBusConnection::SubPath); // as it was
}

class Observer : public QAccessible::ActivationObserver {
  public:
    // The bridge registers its object right after it turns accessibility on.
    void accessibilityActiveChanged(bool Active) override {
        if (Active && QCoreApplication::instance())
            QMetaObject::invokeMethod(QCoreApplication::instance(), PlaceGate,
                                      Qt::QueuedConnection);
    }
};

} // namespace

void InstallScreenReaderGate() {
    static Observer observer;
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installActivationObserver(&observer);
    if (QAccessible::isActive()) observer.accessibilityActiveChanged(true);
}
