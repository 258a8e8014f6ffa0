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
</TS>
