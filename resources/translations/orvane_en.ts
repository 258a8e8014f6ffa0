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
</TS>
