<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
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
