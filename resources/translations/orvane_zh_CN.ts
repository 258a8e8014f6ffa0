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
</TS>
