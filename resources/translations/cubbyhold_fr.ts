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
    <name>FolderLocation</name>
    <message>
        <location filename="../../src/library/FolderLocation.cpp" line="65"/>
        <source>Home</source>
        <translation>Dossier personnel</translation>
    </message>
    <message>
        <location filename="../../src/library/FolderLocation.cpp" line="93"/>
        <location filename="../../src/library/FolderLocation.cpp" line="106"/>
        <source>External disk</source>
        <translation>Disque externe</translation>
    </message>
</context>
<context>
    <name>HeuristicClassifier</name>
    <message>
        <location filename="../../src/intelligence/HeuristicClassifier.cpp" line="36"/>
        <source>Finance</source>
        <translation>Finances</translation>
    </message>
    <message>
        <location filename="../../src/intelligence/HeuristicClassifier.cpp" line="41"/>
        <source>Work</source>
        <translation>Travail</translation>
    </message>
    <message>
        <location filename="../../src/intelligence/HeuristicClassifier.cpp" line="45"/>
        <source>Code</source>
        <translation>Code</translation>
    </message>
    <message>
        <location filename="../../src/intelligence/HeuristicClassifier.cpp" line="51"/>
        <source>Creative</source>
        <translation>Création</translation>
    </message>
    <message>
        <location filename="../../src/intelligence/HeuristicClassifier.cpp" line="56"/>
        <source>Media</source>
        <translation>Médias</translation>
    </message>
    <message>
        <location filename="../../src/intelligence/HeuristicClassifier.cpp" line="62"/>
        <source>Personal</source>
        <translation>Personnel</translation>
    </message>
    <message>
        <location filename="../../src/intelligence/HeuristicClassifier.cpp" line="120"/>
        <source>Folders</source>
        <translation>Dossiers</translation>
    </message>
    <message>
        <location filename="../../src/intelligence/HeuristicClassifier.cpp" line="475"/>
        <source>Essentials</source>
        <translation>Essentiels</translation>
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
