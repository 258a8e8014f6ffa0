<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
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
</context>
<context>
    <name>SettingsTabViewController</name>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>系统</source>
        <translation>System</translation>
    </message>
</context>
<context>
    <name>SystemSettingsViewController</name>
    <message>
        <source>登录时自动启动 Orvane</source>
        <translation>Start Orvane at login</translation>
    </message>
    <message>
        <source>启动时隐藏窗口</source>
        <translation>Hide the window at start</translation>
    </message>
    <message>
        <source>禁用传感器（不再旋转显示器）</source>
        <translation>Disable sensors (displays are no longer turned)</translation>
    </message>
</context>
<context>
    <name>LaunchAtLogin</name>
    <message>
        <source>错误提示</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>设置登录自动启动失败！请在Dock栏右键点击应用然后“选项-》登录时打开</source>
        <translation>Orvane could not be set to start at login. Add Orvane by hand in your desktop’s startup applications settings (for example GNOME Tweaks → Startup Applications, or KDE System Settings → Autostart).</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
</TS>
