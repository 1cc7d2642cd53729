<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="Window_Title_Pro">
        <source>Window_Title_Pro</source>
        <translation>CorvoPhoto</translation>
    </message>
    <message id="MainButton_Export">
        <source>MainButton_Export</source>
        <translation>Export to PC</translation>
    </message>
    <message id="MainButton_Back">
        <source>MainButton_Back</source>
        <translation>Back</translation>
    </message>
</context>
</TS>
