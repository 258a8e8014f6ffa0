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
        <translation>Bluetooth is off. Turn on this computer&apos;s Bluetooth.</translation>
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
</TS>
