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
</TS>
