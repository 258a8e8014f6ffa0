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
        <message>
            <source>No permission to open the sensor port %1. Ask the administrator of this computer for read and write access to it.</source>
            <translation>No permission to open the sensor port %1. Ask the administrator of this computer for read and write access to it.</translation>
        </message>
        <message>
            <source>No permission to open the sensor port %1. Add yourself to the "%2" group (sudo usermod -aG %2 $USER), then log out and in again.</source>
            <translation>No permission to open the sensor port %1. Add yourself to the "%2" group (sudo usermod -aG %2 $USER), then log out and in again.</translation>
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
        <name>OrvaneTrayIcon</name>
        <message>
            <source>蓝牙设备…</source>
            <translation>Bluetooth Devices…</translation>
        </message>
        <message>
            <source>显示/隐藏 Orvane</source>
            <translation>Show/Hide Orvane</translation>
        </message>
    </context>
    <context>
        <name>BLEDeviceManagerViewController</name>
        <message>
            <source>蓝牙设备管理</source>
            <translation>Bluetooth Devices</translation>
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
    <context>
        <name>SingleInstance</name>
        <message>
            <source>进程 %1</source>
            <translation>process %1</translation>
        </message>
        <message>
            <source>进程 %1，%2</source>
            <translation>process %1, %2</translation>
        </message>
        <message>
            <source>未知进程</source>
            <translation>an unknown process</translation>
        </message>
        <message>
            <source>另一个程序（%1）占用了会话总线上的名称 %2，但没有应答。Orvane 无法启动：请关闭该程序，然后再次启动 Orvane。</source>
            <translation>Another program (%1) holds the name %2 on the session bus but does not answer. Orvane cannot start: close that program, then start Orvane again.</translation>
        </message>
    </context>
    <context>
        <name>SettingsStore</name>
        <message>
            <source>它是一个文件夹</source>
            <translation>it is a folder</translation>
        </message>
        <message>
            <source>%1 是一个文件，而不是文件夹</source>
            <translation>%1 is a file, not a folder</translation>
        </message>
        <message>
            <source>无法写入该文件</source>
            <translation>the file cannot be written</translation>
        </message>
        <message>
            <source>无法保存设置文件 %1（%2）。设置暂存于内存中，可以写入后会重新保存。</source>
            <translation>The settings file %1 cannot be used (%2). Settings are kept in memory and saved again once the file can be written.</translation>
        </message>
        <message>
            <source>设置文件 %1 已损坏。能读取的设置已保留，损坏的文件另存为 %2。</source>
            <translation>The settings file %1 was damaged. The settings that could be read are kept; the damaged file was set aside as %2.</translation>
        </message>
    </context>
    <context>
        <name>CommandLine</name>
        <message>
            <source>Untie the input DEVICE from its display.</source>
            <translation>Untie the input DEVICE from its display.</translation>
        </message>
        <message>
            <source>Tie the touch screen or pen DEVICE (its name, on X11 also its XInput id) to DISPLAY, so that it follows that display's turns.</source>
            <translation>Tie the touch screen or pen DEVICE (its name, on X11 also its XInput id) to DISPLAY, so that it follows that display's turns.</translation>
        </message>
        <message>
            <source>--input takes an input device and a display number.</source>
            <translation>--input takes an input device and a display number.</translation>
        </message>
        <message>
            <source>--input-clear takes one input device.</source>
            <translation>--input-clear takes one input device.</translation>
        </message>
        <message>
            <source>Give one of --link, --mount, --identify, --input and --input-clear, once.</source>
            <translation>Give one of --link, --mount, --identify, --input and --input-clear, once.</translation>
        </message>
        <message>
            <source>Show DISPLAY's number large on its monitor for 2 seconds.</source>
            <translation>Show DISPLAY's number large on its monitor for 2 seconds.</translation>
        </message>
        <message>
            <source>%1: --json goes with --status or --watch. Try &quot;%1 --help&quot;.</source>
            <translation>%1: --json goes with --status or --watch. Try &quot;%1 --help&quot;.</translation>
        </message>
        <message>
            <source>%1: --watch goes alone (or with --json). Try &quot;%1 --help&quot;.</source>
            <translation>%1: --watch goes alone (or with --json). Try &quot;%1 --help&quot;.</translation>
        </message>
        <message>
            <source>Print a line for each thing that happens in the running Orvane (with --json: a JSON object) until interrupted.</source>
            <translation>Print a line for each thing that happens in the running Orvane (with --json: a JSON object) until interrupted.</translation>
        </message>
        <message>
            <source>Show DISPLAY's number (or every display's) large on its monitor for 2 seconds.</source>
            <translation>Show DISPLAY's number (or every display's) large on its monitor for 2 seconds.</translation>
        </message>
        <message>
            <source>Unlink SENSOR from its display: the display is free, the sensor stays on no display until it is linked again.</source>
            <translation>Unlink SENSOR from its display: the display is free, the sensor stays on no display until it is linked again.</translation>
        </message>
        <message>
            <source>--unlink takes one sensor.</source>
            <translation>--unlink takes one sensor.</translation>
        </message>
        <message>
            <source>Give one of --link, --mount, --identify, --lock, --unlock and --unlink, once.</source>
            <translation>Give one of --link, --mount, --identify, --lock, --unlock and --unlink, once.</translation>
        </message>
        <message>
            <source>--lock and --unlock take a display number or &quot;all&quot;.</source>
            <translation>--lock and --unlock take a display number or &quot;all&quot;.</translation>
        </message>
        <message>
            <source>Let DISPLAY (or all of them) turn with its sensor again, at once.</source>
            <translation>Let DISPLAY (or all of them) turn with its sensor again, at once.</translation>
        </message>
        <message>
            <source>Keep DISPLAY (or all of them) as it is: its sensor no longer turns it.</source>
            <translation>Keep DISPLAY (or all of them) as it is: its sensor no longer turns it.</translation>
        </message>
        <message>
            <source>Say that SENSOR is mounted turned by DEGREES (0, 90, 180 or 270) on its monitor.</source>
            <translation>Say that SENSOR is mounted turned by DEGREES (0, 90, 180 or 270) on its monitor.</translation>
        </message>
        <message>
            <source>Link SENSOR to DISPLAY (the number its item shows) in the running Orvane.</source>
            <translation>Link SENSOR to DISPLAY (the number its item shows) in the running Orvane.</translation>
        </message>
        <message>
            <source>--mount takes a sensor and degrees.</source>
            <translation>--mount takes a sensor and degrees.</translation>
        </message>
        <message>
            <source>--link takes a sensor and a display number.</source>
            <translation>--link takes a sensor and a display number.</translation>
        </message>
        <message>
            <source>--identify takes one display number.</source>
            <translation>--identify takes one display number.</translation>
        </message>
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
            <source>With --status: print JSON instead of a table; with --watch: one JSON object a line.</source>
            <translation>With --status: print JSON instead of a table; with --watch: one JSON object a line.</translation>
        </message>
        <message>
            <source>Accepted and ignored: Orvane opens no files.</source>
            <translation>Accepted and ignored: Orvane opens no files.</translation>
        </message>
        <message>
            <source>%1: %2 Try "%1 --help".</source>
            <translation>%1: %2 Try "%1 --help".</translation>
        </message>
        <message>
            <source>There is no display %1.</source>
            <translation>There is no display %1.</translation>
        </message>
        <message>
            <source>%1 is not 0, 90, 180 or 270 degrees.</source>
            <translation>%1 is not 0, 90, 180 or 270 degrees.</translation>
        </message>
        <message>
            <source>%1: --status does not go with --link, --mount or --identify: run them one after the other. Try "%1 --help".</source>
            <translation>%1: --status does not go with --link, --mount or --identify: run them one after the other. Try "%1 --help".</translation>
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
            <source>, </source>
            <translation>, </translation>
        </message>
        <message>
            <source> or </source>
            <translation> or </translation>
        </message>
        <message>
            <source>Displays cannot be turned in this session: no display service that Orvane can use (%1) was found.</source>
            <translation>Displays cannot be turned in this session: no display service that Orvane can use (%1) was found.</translation>
        </message>
    </context>
    <context>
        <name>SettingsMenu</name>
        <message>
            <source>Pause turning</source>
            <translation>Pause turning</translation>
        </message>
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
            <source>Input</source>
            <translation>Input</translation>
        </message>
        <message>
            <source>Turning is paused: no display turns.</source>
            <translation>Turning is paused: no display turns.</translation>
        </message>
        <message>
            <source>(locked)</source>
            <translation>(locked)</translation>
        </message>
        <message>
            <source>Mounted</source>
            <translation>Mounted</translation>
        </message>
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
        <name>MainView</name>
        <message>
            <source>Sensor %1 picked up: choose a display with the arrow keys, Enter links, Escape cancels</source>
            <translation>Sensor %1 picked up: choose a display with the arrow keys, Enter links, Escape cancels</translation>
        </message>
        <message>
            <source>Sensor %1 linked to display %2</source>
            <translation>Sensor %1 linked to display %2</translation>
        </message>
        <message>
            <source>Sensor %1 put back</source>
            <translation>Sensor %1 put back</translation>
        </message>
        <message>
            <source>Press Space to pick the sensor up and link it to a display; the Menu key sets how it is mounted</source>
            <translation>Press Space to pick the sensor up and link it to a display; the Menu key sets how it is mounted</translation>
        </message>
        <message>
            <source>Press Enter to link the carried sensor here</source>
            <translation>Press Enter to link the carried sensor here</translation>
        </message>
        <message>
            <source>Press I to show its number on the monitor</source>
            <translation>Press I to show its number on the monitor</translation>
        </message>
        <message>
            <source>Pick up</source>
            <translation>Pick up</translation>
        </message>
        <message>
            <source>Mounting</source>
            <translation>Mounting</translation>
        </message>
        <message>
            <source>Link</source>
            <translation>Link</translation>
        </message>
        <message>
            <source>Identify</source>
            <translation>Identify</translation>
        </message>
        <message>
            <source>Picks the sensor up to link it to a display</source>
            <translation>Picks the sensor up to link it to a display</translation>
        </message>
        <message>
            <source>Opens the menu that sets how the sensor is mounted</source>
            <translation>Opens the menu that sets how the sensor is mounted</translation>
        </message>
        <message>
            <source>Links the carried sensor to this display</source>
            <translation>Links the carried sensor to this display</translation>
        </message>
        <message>
            <source>Shows the display&apos;s number on its monitor</source>
            <translation>Shows the display&apos;s number on its monitor</translation>
        </message>
        <message>
            <source>Keep display %1 as it is</source>
            <translation>Keep display %1 as it is</translation>
        </message>
        <message>
            <source>%1°</source>
            <translation>%1°</translation>
        </message>
        <message>
            <source>Mounted turned by</source>
            <translation>Mounted turned by</translation>
        </message>
        <message>
            <source>Displays and sensors</source>
            <translation>Displays and sensors</translation>
        </message>
        <message>
            <source>Link to display %1</source>
            <translation>Link to display %1</translation>
        </message>
        <message>
            <source>Show its number on the monitor</source>
            <translation>Show its number on the monitor</translation>
        </message>
        <message>
            <source>On display %1</source>
            <translation>On display %1</translation>
        </message>
    </context>
    <context>
        <name>ItemDescriptions</name>
        <message>
            <source>%1, mounted turned %2°</source>
            <translation>%1, mounted turned %2°</translation>
        </message>
        <message>
            <source>%1, locked</source>
            <translation>%1, locked</translation>
        </message>
        <message>
            <source>Display %1, turned %2°, no sensor</source>
            <translation>Display %1, turned %2°, no sensor</translation>
        </message>
        <message>
            <source>Display %1, turned %2°, sensor %3</source>
            <translation>Display %1, turned %2°, sensor %3</translation>
        </message>
        <message>
            <source>Bluetooth</source>
            <translation>Bluetooth</translation>
        </message>
        <message>
            <source>USB</source>
            <translation>USB</translation>
        </message>
        <message>
            <source>on display %1</source>
            <translation>on display %1</translation>
        </message>
        <message>
            <source>on no display</source>
            <translation>on no display</translation>
        </message>
        <message>
            <source>reports %1°</source>
            <translation>reports %1°</translation>
        </message>
        <message>
            <source>no report yet</source>
            <translation>no report yet</translation>
        </message>
        <message>
            <source>Sensor %1, %2, %3, %4</source>
            <translation>Sensor %1, %2, %3, %4</translation>
        </message>
    </context>
    <context>
        <name>ControlCommand</name>
        <message>
            <source>Orvane refused: %1</source>
            <translation>Orvane refused: %1</translation>
        </message>
    </context>
    <context>
        <name>BluetoothNotice</name>
        <message>
            <source>蓝牙服务未运行，请启动电脑的蓝牙服务。</source>
            <translation>The Bluetooth service is not running. Start this computer's Bluetooth service.</translation>
        </message>
        <message>
            <source>蓝牙已关闭，请打开电脑的蓝牙。</source>
            <translation>Bluetooth is off. Turn on this computer's Bluetooth.</translation>
        </message>
    </context>
<context>
        <name>InputDevicesMenu</name>
        <message>
            <source>No touch screen or pen is attached</source>
            <translation>No touch screen or pen is attached</translation>
        </message>
        <message>
            <source>This desktop does not take a mapping of input to a display</source>
            <translation>This desktop does not take a mapping of input to a display</translation>
        </message>
        <message>
            <source>Touch and pen input</source>
            <translation>Touch and pen input</translation>
        </message>
    </context>
    <context>
        <name>ItemPainter</name>
        <message>
            <source>locked</source>
            <translation>locked</translation>
        </message>
    </context>
    <context>
        <name>WatchCommand</name>
        <message>
            <source>Orvane's events cannot be watched: %1</source>
            <translation>Orvane's events cannot be watched: %1</translation>
        </message>
    </context>
    <context>
        <name>SettleTimeChoice</name>
        <message>
            <source>%1 s</source>
            <translation>%1 s</translation>
        </message>
        <message>
            <source>at once</source>
            <translation>at once</translation>
        </message>
        <message>
            <source>Turn after the sensor stays still for:</source>
            <translation>Turn after the sensor stays still for:</translation>
        </message>
    </context>
</TS>
