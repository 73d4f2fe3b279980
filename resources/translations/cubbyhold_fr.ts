<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>Theme</name>
    <message>
        <source>To sort</source>
        <translation>À trier</translation>
    </message>
</context>
</TS>
