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
        <name>MyCustomWindow</name>
        <message>
            <source>蓝牙设备</source>
            <translation>Bluetooth devices</translation>
        </message>
        <message>
            <source>正在连接蓝牙传感器…</source>
            <translation>Connecting to a Bluetooth sensor…</translation>
        </message>
    </context>
    <context>
        <name>OrvaneTrayIcon</name>
        <message>
            <source>蓝牙设备…</source>
            <translation>Bluetooth Devices…</translation>
        </message>
    </context>
    <context>
        <name>BLEDeviceManagerViewController</name>
        <message>
            <source>蓝牙设备管理</source>
            <translation>Bluetooth Devices</translation>
        </message>
        <message>
            <source>蓝牙已关闭，请打开电脑的蓝牙。</source>
            <translation>Bluetooth is off. Turn on this computer's Bluetooth.</translation>
        </message>
        <message>
            <source>添加…</source>
            <translation>Add…</translation>
        </message>
        <message>
            <source>删除</source>
            <translation>Delete</translation>
        </message>
        <message>
            <source>错误提示</source>
            <translation>Error</translation>
        </message>
        <message>
            <source>请先选择蓝牙项再点击删除。</source>
            <translation>Select a Bluetooth device first, then click Delete.</translation>
        </message>
        <message>
            <source>确定</source>
            <translation>OK</translation>
        </message>
    </context>
    <context>
        <name>AddBLEDeviceViewController</name>
        <message>
            <source>添加蓝牙设备</source>
            <translation>Add a Bluetooth Device</translation>
        </message>
        <message>
            <source>正在搜索附近的Zenta…</source>
            <translation>Searching for Zenta sensors nearby…</translation>
        </message>
        <message>
            <source>添加</source>
            <translation>Add</translation>
        </message>
        <message>
            <source>错误提示</source>
            <translation>Error</translation>
        </message>
        <message>
            <source>请先选择蓝牙项再点击添加。</source>
            <translation>Select a Bluetooth device first, then click Add.</translation>
        </message>
        <message>
            <source>确定</source>
            <translation>OK</translation>
        </message>
    </context>
    <context>
        <name>BleDeviceTableModel</name>
        <message>
            <source>已连接</source>
            <translation>Connected</translation>
        </message>
        <message>
            <source>未连接</source>
            <translation>Not connected</translation>
        </message>
        <message>
            <source>名称</source>
            <translation>Name</translation>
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
    <context>
        <name>DisplayStatus</name>
        <message>
            <source>Display %1 could not be turned to %2°.</source>
            <translation>Display %1 could not be turned to %2°.</translation>
        </message>
        <message>
            <source>Display %1 (%2) could not be turned to %3°.</source>
            <translation>Display %1 (%2) could not be turned to %3°.</translation>
        </message>
        <message>
            <source>The display service (%1) lists no display that is switched on: there is nothing to turn.</source>
            <translation>The display service (%1) lists no display that is switched on: there is nothing to turn.</translation>
        </message>
        <message>
            <source>The display service (%1) is not answering: displays are turned again once it is back.</source>
            <translation>The display service (%1) is not answering: displays are turned again once it is back.</translation>
        </message>
    </context>
</TS>
