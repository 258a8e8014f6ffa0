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
        <message>
            <source>No permission to open the sensor port %1. Ask the administrator of this computer for read and write access to it.</source>
            <translation>没有打开传感器端口 %1 的权限。请向本机管理员申请该端口的读写权限。</translation>
        </message>
        <message>
            <source>No permission to open the sensor port %1. Add yourself to the "%2" group (sudo usermod -aG %2 $USER), then log out and in again.</source>
            <translation>没有打开传感器端口 %1 的权限。请将您的账户加入“%2”组（sudo usermod -aG %2 $USER），然后注销并重新登录。</translation>
        </message>
    </context>
    <context>
        <name>MyCustomWindow</name>
        <message>
            <source>蓝牙设备</source>
            <translation>蓝牙设备</translation>
        </message>
        <message>
            <source>正在连接蓝牙传感器…</source>
            <translation>正在连接蓝牙传感器…</translation>
        </message>
    </context>
    <context>
        <name>OrvaneTrayIcon</name>
        <message>
            <source>蓝牙设备…</source>
            <translation>蓝牙设备…</translation>
        </message>
    </context>
    <context>
        <name>BLEDeviceManagerViewController</name>
        <message>
            <source>蓝牙设备管理</source>
            <translation>蓝牙设备管理</translation>
        </message>
        <message>
            <source>添加…</source>
            <translation>添加…</translation>
        </message>
        <message>
            <source>删除</source>
            <translation>删除</translation>
        </message>
        <message>
            <source>错误提示</source>
            <translation>错误提示</translation>
        </message>
        <message>
            <source>请先选择蓝牙项再点击删除。</source>
            <translation>请先选择蓝牙项再点击删除。</translation>
        </message>
        <message>
            <source>确定</source>
            <translation>确定</translation>
        </message>
    </context>
    <context>
        <name>AddBLEDeviceViewController</name>
        <message>
            <source>添加蓝牙设备</source>
            <translation>添加蓝牙设备</translation>
        </message>
        <message>
            <source>正在搜索附近的Zenta…</source>
            <translation>正在搜索附近的Zenta…</translation>
        </message>
        <message>
            <source>添加</source>
            <translation>添加</translation>
        </message>
        <message>
            <source>错误提示</source>
            <translation>错误提示</translation>
        </message>
        <message>
            <source>请先选择蓝牙项再点击添加。</source>
            <translation>请先选择蓝牙项再点击添加。</translation>
        </message>
        <message>
            <source>确定</source>
            <translation>确定</translation>
        </message>
    </context>
    <context>
        <name>BleDeviceTableModel</name>
        <message>
            <source>已连接</source>
            <translation>已连接</translation>
        </message>
        <message>
            <source>未连接</source>
            <translation>未连接</translation>
        </message>
        <message>
            <source>名称</source>
            <translation>名称</translation>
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
    <context>
        <name>DisplayStatus</name>
        <message>
            <source>Display %1 could not be turned to %2°.</source>
            <translation>显示器 %1 无法旋转到 %2°。</translation>
        </message>
        <message>
            <source>Display %1 (%2) could not be turned to %3°.</source>
            <translation>显示器 %1（%2）无法旋转到 %3°。</translation>
        </message>
        <message>
            <source>The display service (%1) lists no display that is switched on: there is nothing to turn.</source>
            <translation>显示服务（%1）没有列出任何已开启的显示器：没有可旋转的显示器。</translation>
        </message>
        <message>
            <source>The display service (%1) is not answering: displays are turned again once it is back.</source>
            <translation>显示服务（%1）没有响应：恢复后将再次旋转显示器。</translation>
        </message>
    </context>
    <context>
        <name>Orvane</name>
        <message>
            <source>, </source>
            <translation>、</translation>
        </message>
        <message>
            <source> or </source>
            <translation> 或 </translation>
        </message>
        <message>
            <source>Displays cannot be turned in this session: no display service that Orvane can use (%1) was found.</source>
            <translation>本会话中无法旋转显示器：未找到 Orvane 可用的显示服务（%1）。</translation>
        </message>
    </context>
    <context>
        <name>CommandLine</name>
        <message>
            <source>Tie the touch screen or pen DEVICE (its name, on X11 also its XInput id) to DISPLAY, so that it follows that display's turns.</source>
            <translation>将触摸屏或手写笔 DEVICE（其名称；在 X11 上也可用其 XInput 编号）绑定到 DISPLAY，使其随该显示器一起旋转。</translation>
        </message>
        <message>
            <source>Untie the input DEVICE from its display.</source>
            <translation>解除输入设备 DEVICE 与其显示器的绑定。</translation>
        </message>
        <message>
            <source>--input takes an input device and a display number.</source>
            <translation>--input 需要一个输入设备和一个显示器编号。</translation>
        </message>
        <message>
            <source>--input-clear takes one input device.</source>
            <translation>--input-clear 需要一个输入设备。</translation>
        </message>
        <message>
            <source>Give one of --link, --mount, --identify, --input and --input-clear, once.</source>
            <translation>--link、--mount、--identify、--input 和 --input-clear 只能选一个，且只给一次。</translation>
        </message>
        <message>
            <source>Show DISPLAY's number large on its monitor for 2 seconds.</source>
            <translation>在显示器 DISPLAY 上以大字显示其编号 2 秒。</translation>
        </message>
        <message>
            <source>%1: --json goes with --status or --watch. Try &quot;%1 --help&quot;.</source>
            <translation>%1：--json 需与 --status 或 --watch 一起使用。请试试 &quot;%1 --help&quot;。</translation>
        </message>
        <message>
            <source>%1: --watch goes alone (or with --json). Try &quot;%1 --help&quot;.</source>
            <translation>%1：--watch 只能单独使用（或与 --json 一起）。请试试 &quot;%1 --help&quot;。</translation>
        </message>
        <message>
            <source>Print a line for each thing that happens in the running Orvane (with --json: a JSON object) until interrupted.</source>
            <translation>运行中的 Orvane 每发生一件事就打印一行（加 --json 时为一个 JSON 对象），直到被中断。</translation>
        </message>
        <message>
            <source>Show DISPLAY's number (or every display's) large on its monitor for 2 seconds.</source>
            <translation>在显示器上以大字显示 DISPLAY（或每个显示器）的编号 2 秒。</translation>
        </message>
        <message>
            <source>Unlink SENSOR from its display: the display is free, the sensor stays on no display until it is linked again.</source>
            <translation>解除 SENSOR 与其显示器的关联：显示器空出，传感器在重新关联之前不在任何显示器上。</translation>
        </message>
        <message>
            <source>--unlink takes one sensor.</source>
            <translation>--unlink 需要一个传感器。</translation>
        </message>
        <message>
            <source>Give one of --link, --mount, --identify, --lock, --unlock and --unlink, once.</source>
            <translation>只能给出 --link、--mount、--identify、--lock、--unlock 和 --unlink 中的一个，且只给一次。</translation>
        </message>
        <message>
            <source>--lock and --unlock take a display number or &quot;all&quot;.</source>
            <translation>--lock 和 --unlock 需要一个显示器编号或 &quot;all&quot;。</translation>
        </message>
        <message>
            <source>Let DISPLAY (or all of them) turn with its sensor again, at once.</source>
            <translation>让 DISPLAY（或全部显示器）立即重新随其传感器旋转。</translation>
        </message>
        <message>
            <source>Keep DISPLAY (or all of them) as it is: its sensor no longer turns it.</source>
            <translation>保持 DISPLAY（或全部显示器）不变：其传感器不再旋转它。</translation>
        </message>
        <message>
            <source>Say that SENSOR is mounted turned by DEGREES (0, 90, 180 or 270) on its monitor.</source>
            <translation>设置传感器 SENSOR 在显示器上的安装角度 DEGREES（0、90、180 或 270）。</translation>
        </message>
        <message>
            <source>Link SENSOR to DISPLAY (the number its item shows) in the running Orvane.</source>
            <translation>在运行中的 Orvane 里把传感器 SENSOR 关联到显示器 DISPLAY（其图标上显示的编号）。</translation>
        </message>
        <message>
            <source>--mount takes a sensor and degrees.</source>
            <translation>--mount 需要一个传感器和角度。</translation>
        </message>
        <message>
            <source>--link takes a sensor and a display number.</source>
            <translation>--link 需要一个传感器和一个显示器编号。</translation>
        </message>
        <message>
            <source>--identify takes one display number.</source>
            <translation>--identify 需要一个显示器编号。</translation>
        </message>
        <message>
            <source>Turns each display to follow its Zenta orientation sensor.</source>
            <translation>让每台显示器跟随其 Zenta 方向传感器旋转。</translation>
        </message>
        <message>
            <source>Also write the debug lines to the log.</source>
            <translation>在日志中同时写入调试信息。</translation>
        </message>
        <message>
            <source>Print the sensors and displays the running Orvane sees, and exit.</source>
            <translation>列出正在运行的 Orvane 所见的传感器和显示器，然后退出。</translation>
        </message>
        <message>
            <source>With --status: print JSON instead of a table; with --watch: one JSON object a line.</source>
            <translation>与 --status 一起使用：以 JSON 而非表格输出；与 --watch 一起时每行打印一个 JSON 对象。</translation>
        </message>
        <message>
            <source>Accepted and ignored: Orvane opens no files.</source>
            <translation>接受但忽略：Orvane 不打开任何文件。</translation>
        </message>
        <message>
            <source>%1: %2 Try "%1 --help".</source>
            <translation>%1：%2 请尝试“%1 --help”。</translation>
        </message>
        <message>
            <source>There is no display %1.</source>
            <translation>没有显示器 %1。</translation>
        </message>
        <message>
            <source>%1 is not 0, 90, 180 or 270 degrees.</source>
            <translation>%1 不是 0、90、180 或 270 度。</translation>
        </message>
        <message>
            <source>%1: --status does not go with --link, --mount or --identify: run them one after the other. Try "%1 --help".</source>
            <translation>%1：--status 不能与 --link、--mount 或 --identify 一起使用：请分别依次运行。请尝试“%1 --help”。</translation>
        </message>
    </context>
    <context>
        <name>StateTable</name>
        <message>
            <source>Input</source>
            <translation>输入设备</translation>
        </message>
        <message>
            <source>Turning is paused: no display turns.</source>
            <translation>旋转已暂停：所有显示器都不会旋转。</translation>
        </message>
        <message>
            <source>(locked)</source>
            <translation>（已锁定）</translation>
        </message>
        <message>
            <source>Mounted</source>
            <translation>安装角度</translation>
        </message>
        <message>
            <source>(none)</source>
            <translation>（无）</translation>
        </message>
        <message>
            <source>Displays</source>
            <translation>显示器</translation>
        </message>
        <message>
            <source>Display</source>
            <translation>显示器</translation>
        </message>
        <message>
            <source>Number</source>
            <translation>编号</translation>
        </message>
        <message>
            <source>Connector</source>
            <translation>接口</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>尺寸</translation>
        </message>
        <message>
            <source>Angle</source>
            <translation>角度</translation>
        </message>
        <message>
            <source>Sensor</source>
            <translation>传感器</translation>
        </message>
        <message>
            <source>Sensors</source>
            <translation>传感器</translation>
        </message>
        <message>
            <source>Connection</source>
            <translation>连接</translation>
        </message>
        <message>
            <source>Orientation</source>
            <translation>方向</translation>
        </message>
    </context>
    <context>
        <name>StatusCommand</name>
        <message>
            <source>Orvane is not running (there is no session bus: %1).</source>
            <translation>Orvane 未在运行（没有会话总线：%1）。</translation>
        </message>
        <message>
            <source>Orvane is not running.</source>
            <translation>Orvane 未在运行。</translation>
        </message>
        <message>
            <source>Orvane runs but did not answer: %1</source>
            <translation>Orvane 正在运行，但没有应答：%1</translation>
        </message>
    </context>
    <context>
        <name>MainView</name>
        <message>
            <source>Sensor %1 picked up: choose a display with the arrow keys, Enter links, Escape cancels</source>
            <translation>传感器 %1 已拿起：用方向键选择显示器，按 Enter 关联，按 Esc 取消</translation>
        </message>
        <message>
            <source>Sensor %1 linked to display %2</source>
            <translation>传感器 %1 已关联到显示器 %2</translation>
        </message>
        <message>
            <source>Sensor %1 put back</source>
            <translation>传感器 %1 已放回</translation>
        </message>
        <message>
            <source>Press Space to pick the sensor up and link it to a display; the Menu key sets how it is mounted</source>
            <translation>按空格键拿起传感器并将其关联到显示器；按菜单键设置其安装角度</translation>
        </message>
        <message>
            <source>Press Enter to link the carried sensor here</source>
            <translation>按 Enter 将拿着的传感器关联到这里</translation>
        </message>
        <message>
            <source>Press I to show its number on the monitor</source>
            <translation>按 I 在显示器上显示其编号</translation>
        </message>
        <message>
            <source>Pick up</source>
            <translation>拿起</translation>
        </message>
        <message>
            <source>Mounting</source>
            <translation>安装角度</translation>
        </message>
        <message>
            <source>Link</source>
            <translation>关联</translation>
        </message>
        <message>
            <source>Identify</source>
            <translation>识别</translation>
        </message>
        <message>
            <source>Picks the sensor up to link it to a display</source>
            <translation>拿起传感器，以将其关联到显示器</translation>
        </message>
        <message>
            <source>Opens the menu that sets how the sensor is mounted</source>
            <translation>打开设置传感器安装角度的菜单</translation>
        </message>
        <message>
            <source>Links the carried sensor to this display</source>
            <translation>将拿着的传感器关联到此显示器</translation>
        </message>
        <message>
            <source>Shows the display&apos;s number on its monitor</source>
            <translation>在显示器上显示其编号</translation>
        </message>
        <message>
            <source>Keep display %1 as it is</source>
            <translation>保持显示器 %1 不变</translation>
        </message>
        <message>
            <source>%1°</source>
            <translation>%1°</translation>
        </message>
        <message>
            <source>Mounted turned by</source>
            <translation>安装角度</translation>
        </message>
        <message>
            <source>Displays and sensors</source>
            <translation>显示器和传感器</translation>
        </message>
        <message>
            <source>Link to display %1</source>
            <translation>关联到显示器 %1</translation>
        </message>
        <message>
            <source>Show its number on the monitor</source>
            <translation>在显示器上显示编号</translation>
        </message>
        <message>
            <source>On display %1</source>
            <translation>位于显示器 %1</translation>
        </message>
    </context>
    <context>
        <name>ItemDescriptions</name>
        <message>
            <source>%1, mounted turned %2°</source>
            <translation>%1，安装时已旋转 %2°</translation>
        </message>
        <message>
            <source>%1, locked</source>
            <translation>%1，已锁定</translation>
        </message>
        <message>
            <source>Display %1, turned %2°, no sensor</source>
            <translation>显示器 %1，已旋转 %2°，无传感器</translation>
        </message>
        <message>
            <source>Display %1, turned %2°, sensor %3</source>
            <translation>显示器 %1，已旋转 %2°，传感器 %3</translation>
        </message>
        <message>
            <source>Bluetooth</source>
            <translation>蓝牙</translation>
        </message>
        <message>
            <source>USB</source>
            <translation>USB</translation>
        </message>
        <message>
            <source>on display %1</source>
            <translation>在显示器 %1 上</translation>
        </message>
        <message>
            <source>on no display</source>
            <translation>未关联显示器</translation>
        </message>
        <message>
            <source>reports %1°</source>
            <translation>报告 %1°</translation>
        </message>
        <message>
            <source>no report yet</source>
            <translation>尚无报告</translation>
        </message>
        <message>
            <source>Sensor %1, %2, %3, %4</source>
            <translation>传感器 %1，%2，%3，%4</translation>
        </message>
    </context>
    <context>
        <name>ControlCommand</name>
        <message>
            <source>Orvane refused: %1</source>
            <translation>Orvane 拒绝了请求：%1</translation>
        </message>
    </context>
    <context>
        <name>BluetoothNotice</name>
        <message>
            <source>蓝牙服务未运行，请启动电脑的蓝牙服务。</source>
            <translation>蓝牙服务未运行，请启动电脑的蓝牙服务。</translation>
        </message>
        <message>
            <source>蓝牙已关闭，请打开电脑的蓝牙。</source>
            <translation>蓝牙已关闭，请打开电脑的蓝牙。</translation>
        </message>
    </context>
<context>
        <name>InputDevicesMenu</name>
        <message>
            <source>No touch screen or pen is attached</source>
            <translation>未连接触摸屏或手写笔</translation>
        </message>
        <message>
            <source>This desktop does not take a mapping of input to a display</source>
            <translation>此桌面不支持将输入设备绑定到显示器</translation>
        </message>
        <message>
            <source>Touch and pen input</source>
            <translation>触摸和手写笔输入</translation>
        </message>
    </context>
    <context>
        <name>SettingsMenu</name>
        <message>
            <source>Pause turning</source>
            <translation>暂停旋转</translation>
        </message>
    </context>
    <context>
        <name>ItemPainter</name>
        <message>
            <source>locked</source>
            <translation>已锁定</translation>
        </message>
    </context>
    <context>
        <name>WatchCommand</name>
        <message>
            <source>Orvane's events cannot be watched: %1</source>
            <translation>无法观察 Orvane 的事件：%1</translation>
        </message>
    </context>
    <context>
        <name>SettleTimeChoice</name>
        <message>
            <source>%1 s</source>
            <translation>%1 秒</translation>
        </message>
        <message>
            <source>at once</source>
            <translation>立即</translation>
        </message>
        <message>
            <source>Turn after the sensor stays still for:</source>
            <translation>传感器静止多久后旋转：</translation>
        </message>
    </context>
</TS>
