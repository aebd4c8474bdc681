#include "properties_signal.h"

#include <string>

#include <dbus/dbus.h>

#include "bus_names.h"

namespace budtick::remote {
namespace {

const std::string& objectPath()
{
    static const std::string path(OBJECT_PATH);
    return path;
}

const std::string& interfaceName()
{
    static const std::string name(INTERFACE);
    return name;
}

}  // namespace

bool sendTimeLeftChanged(const QDBusConnection& connection, std::uint32_t seconds)
{
    auto* bus = static_cast<DBusConnection*>(connection.internalPointer());
    if (!bus || !connection.isConnected())
        return false;
    DBusMessage* message =
        dbus_message_new_signal(objectPath().c_str(), DBUS_INTERFACE_PROPERTIES, "PropertiesChanged");
    if (!message)
        return false;
    const char* interface = interfaceName().c_str();
    const char* name = "TimeLeft";
    const dbus_uint32_t value = seconds;
    DBusMessageIter arguments;
    DBusMessageIter changed;
    DBusMessageIter entry;
    DBusMessageIter variant;
    DBusMessageIter invalidated;
    dbus_message_iter_init_append(message, &arguments);
    // (s a{sv} as): the interface, TimeLeft's new value, no property invalidated
    bool built = dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &interface)
        && dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "{sv}", &changed)
        && dbus_message_iter_open_container(&changed, DBUS_TYPE_DICT_ENTRY, nullptr, &entry)
        && dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &name)
        && dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, DBUS_TYPE_UINT32_AS_STRING, &variant)
        && dbus_message_iter_append_basic(&variant, DBUS_TYPE_UINT32, &value)
        && dbus_message_iter_close_container(&entry, &variant) && dbus_message_iter_close_container(&changed, &entry)
        && dbus_message_iter_close_container(&arguments, &changed)
        && dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING, &invalidated)
        && dbus_message_iter_close_container(&arguments, &invalidated);
    if (built) {
        dbus_message_set_no_reply(message, true);
        built = dbus_connection_send(bus, message, nullptr);
    }
    dbus_message_unref(message);
    return built;
}

}  // namespace budtick::remote
