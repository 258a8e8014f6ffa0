<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ViewController</name>
    <message>
        <source>Serial Port Disconnected</source>
        <translation>串口已断开</translation>
    </message>
    <message>
        <source>Serial Port %@ was disconnected from your Mac.</source>
        <translation>串口 %@ 已与您的电脑断开连接。</translation>
    </message>
</context>
<context>
    <name>SettingsTabViewController</name>
    <message>
        <source>设置</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>系统</source>
        <translation>系统</translation>
    </message>
</context>
<context>
    <name>SystemSettingsViewController</name>
    <message>
        <source>登录时自动启动 Orvane</source>
        <translation>登录时自动启动 Orvane</translation>
    </message>
    <message>
        <source>启动时隐藏窗口</source>
        <translation>启动时隐藏窗口</translation>
    </message>
    <message>
        <source>禁用传感器（不再旋转显示器）</source>
        <translation>禁用传感器（不再旋转显示器）</translation>
    </message>
</context>
<context>
    <name>LaunchAtLogin</name>
    <message>
        <source>错误提示</source>
        <translation>错误提示</translation>
    </message>
    <message>
        <source>设置登录自动启动失败！请在Dock栏右键点击应用然后“选项-》登录时打开</source>
        <translation>设置登录自动启动失败！请在Dock栏右键点击应用然后“选项-》登录时打开</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>确定</translation>
    </message>
</context>
</TS>
