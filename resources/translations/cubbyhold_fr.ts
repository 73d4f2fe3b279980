<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>Files</name>
    <message>
        <location filename="../../src/platform/Files.cpp" line="54"/>
        <source>Computer</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Theme</name>
    <message>
        <location filename="../../src/library/Theme.cpp" line="104"/>
        <source>To sort</source>
        <translation>À trier</translation>
    </message>
</context>
<context>
    <name>ThemeTint</name>
    <message>
        <location filename="../../src/library/Theme.cpp" line="75"/>
        <source>Blue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/library/Theme.cpp" line="76"/>
        <source>Indigo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/library/Theme.cpp" line="77"/>
        <source>Purple</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/library/Theme.cpp" line="78"/>
        <source>Pink</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/library/Theme.cpp" line="79"/>
        <source>Red</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/library/Theme.cpp" line="80"/>
        <source>Orange</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/library/Theme.cpp" line="81"/>
        <source>Yellow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/library/Theme.cpp" line="82"/>
        <source>Green</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/library/Theme.cpp" line="83"/>
        <source>Mint</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/library/Theme.cpp" line="84"/>
        <source>Teal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/library/Theme.cpp" line="85"/>
        <source>Cyan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/library/Theme.cpp" line="86"/>
        <source>Brown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/library/Theme.cpp" line="87"/>
        <source>Graphite</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
