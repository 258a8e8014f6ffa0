<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>CommandLine</name>
    <message>
        <source>Turns each display to follow its Zenta orientation sensor.</source>
        <translation>Turns each display to follow its Zenta orientation sensor.</translation>
    </message>
    <message>
        <source>Also write the debug lines to the log.</source>
        <translation>Also write the debug lines to the log.</translation>
    </message>
    <message>
        <source>Print the sensors and displays the running Orvane sees, and exit.</source>
        <translation>Print the sensors and displays the running Orvane sees, and exit.</translation>
    </message>
    <message>
        <source>With --status: print JSON instead of a table.</source>
        <translation>With --status: print JSON instead of a table.</translation>
    </message>
    <message>
        <source>Accepted and ignored: Orvane opens no files.</source>
        <translation>Accepted and ignored: Orvane opens no files.</translation>
    </message>
    <message>
        <source>%1: %2 Try &quot;%1 --help&quot;.</source>
        <translation>%1: %2 Try &quot;%1 --help&quot;.</translation>
    </message>
    <message>
        <source>%1: --json goes with --status. Try &quot;%1 --help&quot;.</source>
        <translation>%1: --json goes with --status. Try &quot;%1 --help&quot;.</translation>
    </message>
</context>
<context>
    <name>Edition</name>
    <message>
        <source>基础版</source>
        <translation>Basic</translation>
    </message>
    <message>
        <source>专业版</source>
        <translation>Professional</translation>
    </message>
    <message>
        <source>企业版</source>
        <translation>Enterprise</translation>
    </message>
    <message>
        <source>旗舰版</source>
        <translation>Ultimate</translation>
    </message>
</context>
<context>
    <name>MyCustomWindow</name>
    <message>
        <source>传感器已禁用</source>
        <translation>Sensors disabled</translation>
    </message>
    <message>
        <source>如何解决</source>
        <translation>How to fix</translation>
    </message>
</context>
<context>
    <name>MyCustomWindowButtonView</name>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>隐藏</source>
        <translation>Hide</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
</context>
<context>
    <name>Orvane</name>
    <message>
        <source>Displays cannot be turned in this session: no display service that Orvane can use (GNOME, wlroots or X11 RandR) was found.</source>
        <translation>Displays cannot be turned in this session: no display service that Orvane can use (GNOME, wlroots or X11 RandR) was found.</translation>
    </message>
</context>
<context>
    <name>OrvaneTrayIcon</name>
    <message>
        <source>显示/隐藏 Orvane</source>
        <translation>Show/Hide Orvane</translation>
    </message>
</context>
<context>
    <name>SettingsMenu</name>
    <message>
        <source>系统设置</source>
        <translation>Settings…</translation>
    </message>
    <message>
        <source>如何使用</source>
        <translation>How to Use</translation>
    </message>
    <message>
        <source>在线客服</source>
        <translation>Online Support</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>Check for Updates</translation>
    </message>
    <message>
        <source>关于Zenta</source>
        <translation>About Zenta</translation>
    </message>
    <message>
        <source>退出系统</source>
        <translation>Quit</translation>
    </message>
</context>
<context>
    <name>StateTable</name>
    <message>
        <source>(none)</source>
        <translation>(none)</translation>
    </message>
    <message>
        <source>Displays</source>
        <translation>Displays</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>Display</translation>
    </message>
    <message>
        <source>Number</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>Connector</source>
        <translation>Connector</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Angle</source>
        <translation>Angle</translation>
    </message>
    <message>
        <source>Sensor</source>
        <translation>Sensor</translation>
    </message>
    <message>
        <source>Sensors</source>
        <translation>Sensors</translation>
    </message>
    <message>
        <source>Connection</source>
        <translation>Connection</translation>
    </message>
    <message>
        <source>Orientation</source>
        <translation>Orientation</translation>
    </message>
</context>
<context>
    <name>StatusCommand</name>
    <message>
        <source>Orvane is not running (there is no session bus: %1).</source>
        <translation>Orvane is not running (there is no session bus: %1).</translation>
    </message>
    <message>
        <source>Orvane is not running.</source>
        <translation>Orvane is not running.</translation>
    </message>
    <message>
        <source>Orvane runs but did not answer: %1</source>
        <translation>Orvane runs but did not answer: %1</translation>
    </message>
</context>
<context>
    <name>StatusLine</name>
    <message>
        <source>尚未发现Zenta</source>
        <translation>No Zenta found yet</translation>
    </message>
</context>
<context>
    <name>ViewController</name>
    <message>
        <source>Serial Port Disconnected</source>
        <translation>Serial Port Disconnected</translation>
    </message>
    <message>
        <source>Serial Port %@ was disconnected from your Mac.</source>
        <translation>Serial Port %@ was disconnected from your computer.</translation>
    </message>
    <message>
        <source>No permission to open the sensor port %1. Ask the administrator of this computer for read and write access to it.</source>
        <translation>No permission to open the sensor port %1. Ask the administrator of this computer for read and write access to it.</translation>
    </message>
    <message>
        <source>No permission to open the sensor port %1. Add yourself to the &quot;%2&quot; group (sudo usermod -aG %2 $USER), then log out and in again.</source>
        <translation>No permission to open the sensor port %1. Add yourself to the &quot;%2&quot; group (sudo usermod -aG %2 $USER), then log out and in again.</translation>
    </message>
</context>
</TS>
