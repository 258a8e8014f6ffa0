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
        <source>No permission to open the sensor port %1. Add yourself to the &quot;%2&quot; group (sudo usermod -aG %2 $USER), then log out and in again.</source>
        <translation>没有打开传感器端口 %1 的权限。请将您的账户加入“%2”组（sudo usermod -aG %2 $USER），然后注销并重新登录。</translation>
    </message>
</context>
<context>
    <name>Orvane</name>
    <message>
        <source>Displays cannot be turned in this session: no display service that Orvane can use (GNOME, wlroots or X11 RandR) was found.</source>
        <translation>本会话中无法旋转显示器：未找到 Orvane 可用的显示服务（GNOME、wlroots 或 X11 RandR）。</translation>
    </message>
</context>
</TS>
