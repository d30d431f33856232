-- Demo installation: a small fleet around Zagreb and Split. Loaded after schema.sql
-- into a fresh database with the mariadb client. Times are relative to the moment
-- of loading, so today's logs have rows. Site ID range 1000000..1999999.

SET @now = NOW();
SET @today = CURDATE();
-- seconds since midnight: today's rows are spread over the part of the day gone by
SET @el = TIMESTAMPDIFF(SECOND, @today, @now);
SET @yesterday = @today - INTERVAL 1 DAY;

-- ---------------------------------------------------------------- users and rights

INSERT INTO usergroups (UserGroupID, UserGroupName, CarPriv, ObjectPriv, RoutePriv, ZonePriv, DrivePriv, TransPriv) VALUES
  (1000001, 'Dispečeri', 3, 3, 7, 3, 7, 0),
  (1000002, 'Servis', 2, 0, 0, 0, 0, 7),
  (1000003, 'Pregled', 0, 0, 0, 0, 0, 0),
  (1000004, 'Administratori', 3, 7, 7, 7, 7, 7);

-- The administrator has no password yet (empty hash).
INSERT INTO users (UserID, UserName, UserPassword, UserGroupID, IsAdmin, UserCanCall, UserWatchAlarm, UserSendSMS) VALUES
  (1000001, 'admin', '', 1000004, 'Y', 'Y', 'Y', 'Y'),
  (1000002, 'Ana Horvat', PASSWORD('demo'), 1000001, 'N', 'Y', 'Y', 'Y'),
  (1000003, 'Marko Kovač', '', 1000002, 'N', 'N', 'N', 'N'),
  (1000004, 'Ivana Babić', '', 1000003, 'N', 'N', 'Y', 'N'),
  (1000005, 'Nadzor Split', '', 0, 'N', 'N', 'Y', 'Y');

-- ---------------------------------------------------------------- groups

INSERT INTO dbgroups (DBGroupID, DBType, DBGroupName, ParentID, DBGroupIn, DBGroupOut, DBGroupColor) VALUES
  (1000001, 'C', 'Zagreb', 0, 'N', 'N', 16777215),
  (1000002, 'C', 'Dostava', 1000001, 'N', 'N', 16777215),
  (1000003, 'C', 'Servisna vozila', 1000001, 'N', 'N', 16777215),
  (1000004, 'C', 'Hladnjače', 1000002, 'N', 'N', 16777215),
  (1000005, 'C', 'Split', 0, 'N', 'N', 16777215),
  (1000006, 'C', 'Kamioni', 1000005, 'N', 'N', 16777215),
  (1000010, 'D', 'Vozači Zagreb', 0, 'N', 'N', 16777215),
  (1000011, 'D', 'Smjena A', 1000010, 'N', 'N', 16777215),
  (1000012, 'D', 'Smjena B', 1000010, 'N', 'N', 16777215),
  (1000013, 'D', 'Vozači Split', 0, 'N', 'N', 16777215),
  (1000020, 'A', 'Zagreb', 0, 'N', 'N', 16777215),
  (1000021, 'A', 'Skladišta', 1000020, 'N', 'N', 16777215),
  (1000022, 'A', 'Kupci', 1000020, 'N', 'N', 16777215),
  (1000023, 'A', 'Zabranjene zone', 0, 'N', 'N', 16777215),
  (1000030, 'O', 'Benzinske postaje', 0, 'Y', 'N', 33023),
  (1000031, 'O', 'Parkirališta', 0, 'Y', 'Y', 16744448),
  (1000040, 'R', 'Dostavne rute', 0, 'N', 'N', 16777215),
  (1000050, 'T', 'Odašiljači', 0, 'N', 'N', 16777215);

INSERT INTO usergrouplink (UserGroupID, LinkType, LinkID) VALUES
  (1000001, 'C', 1000001), (1000001, 'C', 1000002), (1000001, 'C', 1000003), (1000001, 'C', 1000004),
  (1000001, 'D', 1000010), (1000001, 'D', 1000011), (1000001, 'D', 1000012),
  (1000001, 'A', 1000020), (1000001, 'A', 1000021), (1000001, 'A', 1000022),
  (1000001, 'O', 1000030), (1000001, 'R', 1000040),
  (1000002, 'C', 1000003), (1000002, 'T', 1000050),
  (1000003, 'C', 1000005), (1000003, 'C', 1000006), (1000003, 'A', 1000020),
  (1000004, 'C', 1000001), (1000004, 'C', 1000005), (1000004, 'D', 1000010),
  (1000004, 'D', 1000013), (1000004, 'A', 1000020), (1000004, 'A', 1000023);

-- ---------------------------------------------------------------- vehicle types

INSERT INTO carpasstype (CarPassTypeID, CarPassName, CarPassDesc) VALUES
  (1, 'Osobno', 'Sve ceste'),
  (2, 'Dostavno', 'Sve ceste, zabrana u pješačkim zonama'),
  (3, 'Teretno', 'Samo ceste za teretna vozila'),
  (4, 'Teretno s prikolicom', 'Autoceste i državne ceste');

INSERT INTO cartypes (CarTypeID, CarTypeName, CarImageID, TempSensors, MinTemp, MaxTemp, MaxSpeed, MaxRPM,
                      Umin, Umax, Tavrin, TavrinMask, CarPassTypeID, CarCapacity, CarVolume, AxelCount,
                      FuelA, FuelB, FuelC, FuelD, FuelSize) VALUES
  (1000001, 'Dostavno vozilo 12V', 1, 0, 1, 8, 110, 4000, 11.5, 14.8, '1001100000', 0, 2, 1200, 12000, 0, 0, 0, 0.0195, 0, 4095),
  (1000002, 'Tegljač 24V', 3, 0, 1, 8, 90, 2500, 23, 29, '1011110000', 0, 4, 24000, 90000, 1, 0, 0.000002, 0.085, 0, 4095),
  (1000003, 'Hladnjača 24V', 4, 2, -25, 8, 90, 2800, 23, 29, '1101110000', 2, 3, 8000, 40000, 1, 0, 0, 0.048, 0, 4095),
  (1000004, 'Osobno vozilo', 0, 0, 1, 8, 130, 5500, 11.5, 14.8, '1001100000', 0, 1, 0, 0, 0, 0, 0, 0, 0, 0),
  (1000005, 'Servisni kombi', 2, 1, 1, 8, 110, 4000, 11.5, 14.8, '1111100000', 0, 2, 900, 8000, 0, 0, 0, 0, 0, 0),
  (1000006, 'Radni stroj', 7, 0, 1, 8, 40, 2200, 23, 29, '1001000000', 1, 3, 0, 0, 0, 0, 0, 0, 0, 0);

-- 16 inputs per type: input 1 the ignition (sensor description 0), input 2 a warning,
-- input 3 bit 5 of a bit group with the "Add." flag on the hladnjača, the rest unused.
INSERT INTO carinputs (CarTypeID, CarInputID, CarInputConfig)
SELECT t.CarTypeID, s.seq,
       CASE s.seq WHEN 0 THEN 65537
                  WHEN 1 THEN 131072
                  WHEN 2 THEN IF(t.CarTypeID = 1000003, 2147745797, 262149)
                  ELSE 0 END
FROM cartypes t JOIN seq_0_to_15 s;

INSERT INTO caroutputs (CarTypeID, CarOutputID, CarOutputDesc) VALUES
  (1000001, 0, 'Blokada motora'),
  (1000002, 0, 'Blokada motora'), (1000002, 1, 'Sirena'),
  (1000003, 0, 'Blokada motora'), (1000003, 2, 'Rashladni uređaj'),
  (1000005, 0, 'Rotacijsko svjetlo');

INSERT INTO cartypesanalog (CarTypeID, AnalogIndex, AnalogA, AnalogB, AnalogC, AnalogD, AnalogSize, AnalogType) VALUES
  (1000001, 0, 0, 0, 0.0195, 0, 4095, 0),
  (1000002, 0, 0, 0.000002, 0.085, 0, 4095, 1),
  (1000003, 0, 0, 0, 0.048, 0, 4095, 0),
  (1000003, 3, 0, 0, 0.01, -20, 4000, 2);

INSERT INTO cartypesweight (CarTypeID, WeightFrom, WeightTill, WeightName, CargoKoef) VALUES
  (1000002, 0, 8000, 'Prazan', 1),
  (1000002, 8000, 18000, 'Djelomično natovaren', 1.12),
  (1000002, 18000, 40000, 'Pun', 1.28537),
  (1000003, 0, 8000, 'Do 8 t', 1.05);

-- ---------------------------------------------------------------- vehicles

-- Configuration record of a 12 V unit (256 bytes): ports, alarm selection, position
-- mode and timers, PIN 1234, pre-defined numbers, power limits, APN, server address.
SET @cfg = UNHEX(CONCAT(
  '1E1E1E1E1E1E1E1E1E1E1E1E1E1E010100000103000000000000000000000000',
  '00000000000000033C050A0302000A0A31323334000000000003040301030202',
  '2B3338353931313233343536373B00002B33383531343536373839303B000000',
  '0000000000000000000000000000000000000000000000000000000000000000',
  '00C8001E0258003C000000000000000000000000000000000000000000002904',
  '003C003C177003840003001E00000000000075301F402CEC39D02CEC39D00008',
  '696E7465726E65742E68742E68720000000000005D8BA00A1F90677072732E6D',
  '61726976656C2E68720000000000000000000000000000000000000000000000'));
-- 24 V units: main and auxiliary power range 23..29 V (offsets 182..189)
SET @cfg24 = INSERT(@cfg, 183, 8, UNHEX('59D8714859D87148'));

INSERT INTO cars (CarID, CarName, CarGroupID, CarTypeID, CarIconID, CarColor, CarDescription, CarIMEI,
                  CarDataPhone, CarDeviceVersion, CarSpend, CarScheduled, CarActive) VALUES
  (1000001, 'ZG 1234-AB', 1000002, 1000001, 3, 16711680, 'Renault Master\r\nDostava Zagreb istok', '356938035643801', '+385915550101', 4, '11.5', 'Y', 'Y'),
  (1000002, 'ZG 5521-GH', 1000002, 1000001, 3, 16711680, 'Renault Master\r\nDostava Zagreb zapad', '356938035643802', '+385915550102', 4, '11,8', 'Y', 'Y'),
  (1000003, 'ZG 7788-KM', 1000004, 1000003, 12, 16776960, 'Mercedes Atego hladnjača, 2 senzora temperature', '356938035643803', '+385915550103', 4, '19.5', 'Y', 'Y'),
  (1000004, 'ZG 9012-TT', 1000004, 1000003, 12, 16776960, 'Iveco Eurocargo hladnjača', '356938035643804', '+385915550104', 4, '21', 'Y', 'Y'),
  (1000005, 'ZG 3344-SE', 1000003, 1000005, 7, 33023, 'VW Transporter, servisna ekipa 1', '356938035643805', '+385915550105', 4, '9.2', 'N', 'Y'),
  (1000006, 'ZG 6610-SE', 1000003, 1000005, 7, 33023, 'VW Transporter, servisna ekipa 2', '356938035643806', '+385915550106', 4, '9.4', 'N', 'Y'),
  (1000007, 'ZG 1180-DD', 1000001, 1000004, 0, 255, 'Škoda Octavia, uprava', '356938035643807', '+385915550107', 4, '6,4', 'N', 'Y'),
  (1000008, 'ZG 2457-EF', 1000001, 1000004, 0, 255, 'Škoda Superb, direktor', '356938035643808', '+385915550108', 4, '7.1', 'N', 'Y'),
  (1000009, 'ST 889-KL', 1000006, 1000002, 20, 65280, 'MAN TGX 18.440 tegljač', '356938035643809', '+385915550109', 3, '31.5', 'Y', 'Y'),
  (1000010, 'ST 1203-AN', 1000006, 1000002, 20, 65280, 'MAN TGX 18.480 tegljač', '356938035643810', '+385915550110', 3, '32', 'Y', 'Y'),
  (1000011, 'ST 4567-BC', 1000005, 1000001, 3, 16711680, 'Fiat Ducato, dostava Split', '356938035643811', '+385915550111', 4, '10.9', 'Y', 'Y'),
  (1000012, 'RI 4410-M', 0, 1000002, 20, 8388736, 'Volvo FH 500, međunarodni prijevoz', '356938035643812', '+385915550112', 3, '33.8', 'Y', 'Y'),
  (1000013, 'OS 230-DE', 0, 1000002, 20, 8388736, 'Scania R450, Slavonija', '356938035643813', '+385915550113', 3, '32.2', 'Y', 'Y'),
  (1000014, 'VŽ 312-AC', 1000002, 1000001, 3, 16711680, 'Citroën Jumper, dostava Varaždin', '356938035643814', '+385915550114', 4, '10.5', 'Y', 'Y'),
  (1000015, 'KA 771-JJ', 1000002, 1000001, 3, 16711680, 'Peugeot Boxer, dostava Karlovac', '356938035643815', '+385915550115', 4, '10.7', 'Y', 'Y'),
  (1000016, 'ZD 5050-HR', 1000005, 1000003, 12, 16776960, 'DAF LF hladnjača, Zadar', '356938035643816', '+385915550116', 4, '18.4', 'Y', 'Y'),
  (1000017, 'DU 1919-PL', 1000005, 1000004, 0, 255, 'Opel Astra, predstavnik Dubrovnik', '356938035643817', '+385915550117', 4, '6.1', 'N', 'Y'),
  (1000018, 'PU 808-ZT', 0, 0, 0, 16777215, 'Zamjensko vozilo, tip nije određen', '356938035643818', '+385915550118', 4, '8', 'N', 'Y'),
  (1000019, 'ČK 55-BB', 1000001, 1000006, 30, 32896, 'JCB viličar, skladište Jankomir', '356938035643819', '+385915550119', 4, '4.5', 'N', 'Y'),
  (1000020, 'ZG 0001-NV', 1000001, 1000004, 0, 16777215, 'Novo vozilo, uređaj još nije ugrađen', '', '', 4, '1', 'N', 'N');

UPDATE cars SET CarVoicePhone = CONCAT('+38598', SUBSTRING(CarDataPhone, 8)), CarPIN = '1234', CarUsePIN = 'N',
  CarAUX = IF(CarGroupID = 1000006, 'Y', 'N'), MCC = 219, MNC = IF(CarID % 3 = 0, 10, 1),
  CarAlarm3 = 1, CarAlarm4 = 3, CarAlarm5 = IF(CarTypeID IN (1000002, 1000003), 28, 4), CarChanged = 'N',
  CarLink = CONCAT('https://servis.example.hr/vozilo/', CarID),
  CarConfig = IF(CarTypeID IN (1000002, 1000003, 1000006), @cfg24, @cfg);
-- Tavrin units use the PIN; the new vehicle still has the all-zero record.
UPDATE cars SET CarUsePIN = 'Y' WHERE CarDeviceVersion = 3;
UPDATE cars SET CarConfig = REPEAT(CHAR(0), 256), CarVoicePhone = '', CarLink = '', CarAlarm3 = 0, CarAlarm4 = 0, CarAlarm5 = 0
  WHERE CarID = 1000020;

INSERT INTO carsensors (CarID, SensorID, SensorPlace, SensorName, SensorType) VALUES
  (1000003, 1, 1, 'Komora naprijed', 'T'), (1000003, 2, 2, 'Komora straga', 'T'),
  (1000004, 1, 1, 'Komora', 'T'), (1000016, 1, 1, 'Komora', 'T'),
  (1000003, 3, 3, 'Gorivo', 'A'), (1000009, 1, 1, 'Gorivo', 'A');

-- The first position every new vehicle gets.
INSERT INTO move (CarID, MoveTime, MoveX, MoveY, MoveSpeed)
SELECT CarID, '2000-01-01', 0, 0, 0 FROM cars;

-- ---------------------------------------------------------------- drivers

INSERT INTO driverworkplace (WorkPlaceID, WorkPlaceName) VALUES
  (1, 'Vozač dostave'), (2, 'Vozač kamiona'), (3, 'Serviser'), (4, 'Voditelj smjene');

-- A small photograph (JPEG) for the first driver.
SET @photo = UNHEX(CONCAT(
  'ffd8ffe000104a46494600010100000100010000ffdb0043001b12141714111b1716171e1c1b2028422b28252528513a3d3042605565645f',
  '555d5b6a7899816a7190735b5d85b586909ea3abadab6780bcc9baa6c799a8aba4ffdb0043011c1e1e2823284e2b2b4ea46e5d6ea4a4a4a4',
  'a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4a4ffc00011080064005a03',
  '012200021101031101ffc400190001010101010100000000000000000000000204030501ffc4002810000202010303040105000000000000',
  '00001101020304213112226105133251a141527191c1ffc4001801010101010100000000000000000000000003010204ffc4001c11010100',
  '02030101000000000000000000000102110331411251ffda000c03010002110311003f00d8c325865d1530c961814c325860530c961814c3',
  '25860530c961810c325860530c9676d362f76cedf18fc996ea6eb64ddd18f15f27c636fb93ac69256f78fe8d510a14021792f8b4e39eb1df',
  '4d92b0e15bf83833d3386a70c5eb37ac7747e4eb1e4f2b9cb8ff0018d864b0cb24a6192c302586430c0b67a5a5af4e0af9dcf299eae96dd7',
  'a7a4fd4225cbd29c7dba80082e0000f2f3c7466bd7c90cad4dfab5179f28e4cf5ce9e5bdad86430cd62586430c0b66ad06a231da71de556d',
  'c4fd498986659b9a6cbabb7be0f2706bb26288acf7d7ea4d31ea78d7752d13e373cf78f28bcce56d386af511871cc44f7cf11fe99727a95a',
  '6163a74f99dcc56bdaf69b5a66667f593ac78efae72e49e2986430cba2b6190c302586430c0b619ced78ac3938df2dadc6d065b2364db4cd',
  'e23998827dea7ee32838fb75f2d7192b3c5a0a6623ed6f6af126cccf96c619c69962db4ed25b3b976e35a5b0c861812cf93650c964de7646',
  '5ba8d9369b5a6d2e4f801154000000003b52fd51bf30713ed6558eb1baacb371dd86430caa4926dc8073974eb1edf0004940000000000005',
  '800ba2ffd9'));

-- Keys are iButton serial numbers stored as signed 64-bit values, in hexadecimal:
-- 5C00001A2B3C4D01, 8A00000123456701, 1E0000165FA20C01, E7000019A0B1C201, 470000111D2E3F01,
-- 0B00001C9D8E7F01, C20000151A2B3C01, 3300001F00112201, (none), 6D0000144D5E6F01.
-- Zoran Matić has no key and is identified by his AUX code (key = his driver ID).
INSERT INTO drivers (DriverID, DriverName, DriverDesc, AUXCode, DriverPIN, DriverGroupID, WorkPlaceID, Button, DriverActive, DriverChanged) VALUES
  (1000001, 'Ivan Horvat', 'Dostava Zagreb istok\r\nB i C kategorija', '', '1111', 1000011, 1, 6629298763883891969, 'Y', 'N'),
  (1000002, 'Marija Kovačević', 'Dostava Zagreb zapad', '', '2222', 1000011, 1, -8502796091588778239, 'Y', 'N'),
  (1000003, 'Josip Babić', 'Hladnjača, ADR', '', '', 1000012, 2, 2161727917231574017, 'Y', 'N'),
  (1000004, 'Stjepan Marić', 'Suvozač na hladnjači', '', '', 1000012, 2, -1801439740878011903, 'Y', 'N'),
  (1000005, 'Ante Jurić', 'Tegljač, međunarodni prijevoz', '', '5555', 1000013, 2, 5116089250196897537, 'Y', 'N'),
  (1000006, 'Tomislav Novak', 'Servisna ekipa 1', '', '', 0, 3, 792633657319653121, 'Y', 'N'),
  (1000007, 'Luka Knežević', 'Tegljač Split', '', '', 1000013, 2, -4467570739718177791, 'Y', 'N'),
  (1000008, 'Petra Vuković', 'Voditeljica smjene A', '', '8888', 1000011, 4, 3674937429079433729, 'Y', 'N'),
  (1000009, 'Zoran Matić', 'Zamjenski vozač', 'AUX-0042', '', 0, 1, 1000009, 'Y', 'N'),
  (1000010, 'Dražen Pavić', 'Više ne radi u tvrtki', '', '', 1000012, 1, 7854277837331525377, 'N', 'N');
UPDATE drivers SET DriverImage = @photo WHERE DriverID = 1000001;

-- Registrations: Y log-in, N log-out. Today's rows lie between midnight and now.
INSERT INTO button (CarID, ButtonTime, Button, ButtonLogin) VALUES
  (1000001, TIMESTAMP(@yesterday, '06:02:11'), 6629298763883891969, 'Y'),
  (1000001, TIMESTAMP(@yesterday, '14:35:40'), 6629298763883891969, 'N'),
  (1000001, @today + INTERVAL FLOOR(@el * 0.30) SECOND, 6629298763883891969, 'Y'),
  (1000002, TIMESTAMP(@yesterday, '06:10:02'), -8502796091588778239, 'Y'),
  (1000002, TIMESTAMP(@yesterday, '14:30:55'), -8502796091588778239, 'N'),
  (1000002, @today + INTERVAL FLOOR(@el * 0.32) SECOND, -8502796091588778239, 'Y'),
  (1000003, @today + INTERVAL FLOOR(@el * 0.25) SECOND, 2161727917231574017, 'Y'),
  (1000003, @today + INTERVAL FLOOR(@el * 0.26) SECOND, -1801439740878011903, 'Y'),
  (1000009, TIMESTAMP(@yesterday, '05:45:00'), 5116089250196897537, 'Y'),
  (1000009, @today + INTERVAL FLOOR(@el * 0.40) SECOND, 5116089250196897537, 'N'),
  (1000010, @today + INTERVAL FLOOR(@el * 0.35) SECOND, -4467570739718177791, 'Y'),
  (1000005, TIMESTAMP(@yesterday, '07:30:00'), 792633657319653121, 'Y'),
  (1000005, TIMESTAMP(@yesterday, '15:10:00'), 792633657319653121, 'N'),
  (1000015, @today + INTERVAL FLOOR(@el * 0.45) SECOND, 1000009, 'Y'),
  -- a key that belongs to no driver
  (1000014, @today + INTERVAL FLOOR(@el * 0.50) SECOND, 81985529216486895, 'Y');

-- ---------------------------------------------------------------- zones and alarm rules

INSERT INTO zones (ZoneID, ZoneGroupID, ZoneName, ZoneColor) VALUES
  (1000001, 1000021, 'Skladište Jankomir', 16711680),
  (1000002, 1000021, 'Skladište Žitnjak', 16711680),
  (1000003, 1000022, 'Kupac Dubrava', 65280),
  (1000004, 1000022, 'Kupac Novi Zagreb', 65280),
  (1000005, 1000023, 'Centar grada - zabrana', 255),
  (1000006, 0, 'Zračna luka Pleso', 33023);

INSERT INTO zonepoints (ZoneID, PointOrder, PointX, PointY) VALUES
  (1000001, 1, 15.8712, 45.7921), (1000001, 2, 15.8861, 45.7934), (1000001, 3, 15.8874, 45.7846), (1000001, 4, 15.8735, 45.7829),
  (1000002, 1, 16.0421, 45.7985), (1000002, 2, 16.0598, 45.8003), (1000002, 3, 16.0632, 45.7921),
  (1000002, 4, 16.0507, 45.7868), (1000002, 5, 16.0413, 45.7902),
  (1000003, 1, 16.0481, 45.8251), (1000003, 2, 16.0562, 45.8279), (1000003, 3, 16.0611, 45.8223), (1000003, 4, 16.0519, 45.8188),
  (1000004, 1, 15.9588, 45.7761), (1000004, 2, 15.9703, 45.7772), (1000004, 3, 15.9731, 45.7702),
  (1000004, 4, 15.9655, 45.7663), (1000004, 5, 15.9561, 45.7681), (1000004, 6, 15.9542, 45.7729),
  (1000005, 1, 15.9701, 45.8152), (1000005, 2, 15.9855, 45.8161), (1000005, 3, 15.9873, 45.8087), (1000005, 4, 15.9712, 45.8079),
  (1000006, 1, 16.0512, 45.7402), (1000006, 2, 16.0821, 45.7455), (1000006, 3, 16.0893, 45.7378),
  (1000006, 4, 16.0689, 45.7301), (1000006, 5, 16.0498, 45.7335);

INSERT INTO alarmgen (AlarmGenID, Active, AlarmGenType, AlarmFrom, AlarmTill, AlarmStop, AlarmStopPeriod, AlarmStopOutZoneID) VALUES
  (1000001, 'Y', 'O', '2000-01-01 06:00:00', '2000-01-01 19:00:00', 1, '', 0),
  (1000002, 'Y', 'S', '1899-12-31 07:00:00', '1899-12-31 17:00:00', 1800, 'T', 1000001),
  (1000003, 'N', 'N', '1899-12-31 22:00:00', '1899-12-31 06:00:00', 1, '', 1000001);

INSERT INTO alarmgencar (AlarmGenID, CarID) VALUES
  (1000001, 1000001), (1000001, 1000002), (1000001, 1000014), (1000001, 1000015),
  (1000002, 1000003), (1000002, 1000004),
  (1000003, 1000009), (1000003, 1000010);

INSERT INTO alarmgenzone (AlarmGenID, ZoneID) VALUES
  (1000001, 1000001), (1000001, 1000002);

-- ---------------------------------------------------------------- vehicle events

-- The newest event of each vehicle (the vehicle list shows it): results and battery
-- states of every kind; 1000019 and 1000020 have never connected.
INSERT INTO carevents (CarID, EventStartTime, EventType, EventResult, Ugt, Upt, Ug5, Up5, Motor) VALUES
  (1000001, '1900-01-01', 'G', 0, 13.9, 13.7, 12.6, 12.5, 'Y'),
  (1000002, '1900-01-01', 'S', 0, 13.8, 13.6, 12.5, 12.4, 'N'),
  (1000003, '1900-01-01', 'G', 0, 27.9, 27.6, 25.3, 25.1, 'Y'),
  (1000004, '1900-01-01', 'F', 240, 27.5, 27.2, 25.0, 24.9, 'N'),
  (1000005, '1900-01-01', 'O', 238, 13.6, 13.5, 12.4, 12.3, 'N'),
  (1000006, '1900-01-01', 'S', 226, 14.0, 13.8, 12.7, 12.6, 'N'),
  -- low main battery
  (1000007, '1900-01-01', 'S', 0, 10.9, 12.4, 10.6, 12.2, 'N'),
  -- main and backup battery 1.8 V apart with the engine off
  (1000008, '1900-01-01', 'G', 0, 13.8, 13.6, 14.0, 12.2, 'N'),
  (1000009, '1900-01-01', 'S', 0, 27.8, 27.5, 25.4, 25.2, 'Y'),
  (1000010, '1900-01-01', 'O', 244, 27.6, 27.4, 25.1, 25.0, 'N'),
  -- charging fault
  (1000011, '1900-01-01', 'F', 0, 15.3, 13.6, 12.6, 12.5, 'Y'),
  (1000012, '1900-01-01', 'S', 228, 27.7, 27.5, 25.2, 25.1, 'N'),
  -- empty backup battery
  (1000013, '1900-01-01', 'G', 0, 27.7, 22.1, 25.2, 25.1, 'N'),
  (1000014, '1900-01-01', 'N', 0, 0, 0, 0, 0, 'N'),
  (1000015, '1900-01-01', 'G', 0, 13.8, 13.6, 12.5, 12.4, 'Y'),
  (1000016, '1900-01-01', 'S', 245, 27.9, 27.7, 25.3, 25.2, 'N'),
  (1000017, '1900-01-01', 'F', 234, 13.7, 13.5, 12.5, 12.4, 'N'),
  (1000018, '1900-01-01', 'O', 0, 13.8, 13.6, 12.6, 12.5, 'N');

-- Earlier events, every three hours over the last week.
INSERT INTO carevents (CarID, EventStartTime, EventType, EventResult, Ugt, Upt, Ug5, Up5, Motor)
SELECT c.CarID,
       @now - INTERVAL (s.seq * 180 + (c.CarID % 100) * 3 + 2) MINUTE,
       ELT(1 + (s.seq + c.CarID) % 5, 'S', 'G', 'O', 'F', 'N'),
       IF((s.seq * 7 + c.CarID) % 11 = 0, ELT(1 + (s.seq + c.CarID) % 8, 226, 227, 228, 230, 234, 237, 238, 244), 0),
       ROUND(IF(t.Umax > 20, 27.6, 13.8) + (s.seq % 4) * 0.05, 2),
       ROUND(IF(t.Umax > 20, 27.4, 13.6) - (s.seq % 3) * 0.05, 2),
       ROUND(IF(t.Umax > 20, 25.2, 12.6) + (s.seq % 5) * 0.04, 2),
       ROUND(IF(t.Umax > 20, 25.0, 12.5) - (s.seq % 2) * 0.05, 2),
       IF((s.seq + c.CarID) % 3 = 0, 'Y', 'N')
FROM cars c LEFT JOIN cartypes t ON t.CarTypeID = c.CarTypeID JOIN seq_1_to_55 s
WHERE c.CarID <= 1000018;

-- System events carry no voltages.
UPDATE carevents SET Ugt = 0, Upt = 0, Ug5 = 0, Up5 = 0 WHERE EventType = 'N';

UPDATE carevents SET EventStartTime = @now - INTERVAL ((CarID % 100) * 2 + 1) MINUTE WHERE EventStartTime = '1900-01-01';

-- Connection details; GPRS and system events have no line.
UPDATE carevents SET
  EventStartLine = IF(EventType IN ('G', 'N'), NULL, EventStartTime + INTERVAL 4 SECOND),
  EventEndTime = EventStartTime + INTERVAL (20 + (UNIX_TIMESTAMP(EventStartTime) DIV 60 + CarID) % 400) SECOND,
  Downloaded = CASE EventType WHEN 'S' THEN 20000 + (CarID * 7919 + UNIX_TIMESTAMP(EventStartTime)) % 60000
                              WHEN 'G' THEN 1500 + (CarID * 7919 + UNIX_TIMESTAMP(EventStartTime)) % 20000
                              WHEN 'F' THEN 300 + (CarID + UNIX_TIMESTAMP(EventStartTime)) % 2000
                              WHEN 'O' THEN 120 + (CarID + UNIX_TIMESTAMP(EventStartTime)) % 900
                              ELSE 0 END,
  Uploaded = CASE EventType WHEN 'F' THEN 256 + (CarID + UNIX_TIMESTAMP(EventStartTime)) % 50000
                            WHEN 'N' THEN 0
                            ELSE 60 + (CarID + UNIX_TIMESTAMP(EventStartTime)) % 400 END,
  EventDescription = CASE EventType WHEN 'F' THEN 'Prijenos datoteke' WHEN 'O' THEN 'On-line poziv'
                                    WHEN 'S' THEN 'Preuzimanje memorije' WHEN 'G' THEN 'GPRS prijenos'
                                    ELSE 'Ponovno pokretanje uređaja' END,
  UserID = IF(EventType = 'O', IF(CarID % 2 = 0, 1000002, 1000001), 0),
  LineID = IF(EventType IN ('G', 'N'), 0, 1 + CarID % 4);

-- Unit status snapshot (49 bytes): buffer counter, GPS state, flags, satellites,
-- GSM registration, signal and network name.
UPDATE carevents SET Status = CONCAT(
    REPEAT(CHAR(0), 8),
    UNHEX(LPAD(HEX(1000 + (UNIX_TIMESTAMP(EventStartTime) DIV 60) % 50000), 8, '0')),
    CHAR(IF(CarID % 9 = 0, 8, 0)),
    CHAR(IF(CarID = 1000006, 16, 0)),
    CHAR((4 + (UNIX_TIMESTAMP(EventStartTime) DIV 60) % 8) * 16),
    REPEAT(CHAR(0), 16),
    CHAR(IF(CarID = 1000012, 5, 1)),
    CHAR(10 + (UNIX_TIMESTAMP(EventStartTime) DIV 60 + CarID) % 18),
    RPAD(ELT(1 + CarID % 3, 'HR VIP', 'T-Mobile HR', 'Tele2'), 16, CHAR(0)))
WHERE EventType <> 'N';

-- ---------------------------------------------------------------- queues towards vehicles

SET @firmware = REPEAT(UNHEX('0C945C000C9479000C9479000C947900'), 3000);
-- Zone "Skladište Jankomir": its four points as big-endian single-precision X, Y.
SET @message = CONVERT('Tahograf: 08:00-12:10 vožnja\r\n12:10-12:55 odmor\r\n' USING cp1250);
SET @zonebody = UNHEX('417DF06F42372B1C417E2D7742372C71417E32CA4237236E417DF9DB423721B1');

-- Pending: a firmware and a configuration for ZG 1234-AB, a boot-loader, a zone.
INSERT INTO carfiles (CarID, FileStart, IsFileSent, WareHouseID, FileSize, TransactionID, FileBody, FileDescription, UserID) VALUES
  (1000001, @now - INTERVAL 2 HOUR, 'N', 32768, LENGTH(@firmware), 0, @firmware, 'Firmware: mm2_4_12.bin', 1000002),
  (1000009, @now - INTERVAL 5 HOUR, 'N', 33280, 4096, 0, LEFT(@firmware, 4096), 'Boot-loader: boot_mm2_2_1.bin', 1000001),
  (1000003, @now - INTERVAL 40 MINUTE, 'N', 33536, LENGTH(@zonebody), 0, @zonebody, 'Zone: Skladište Jankomir', 1000001);
INSERT INTO carfiles (CarID, FileStart, IsFileSent, WareHouseID, FileSize, TransactionID, FileBody, FileDescription, UserID)
SELECT CarID, @now - INTERVAL 20 MINUTE, 'N', 33024, 256, 0, CarConfig, 'Config', 1000001 FROM cars WHERE CarID IN (1000001, 1000011);

-- Processed, cancelled and received rows.
INSERT INTO carfiles (CarID, FileStart, FileSend, FileSendRec, IsFileSent, WareHouseID, FileSize, TransactionID, FileBody, FileDescription, UserID, CarrierType) VALUES
  (1000002, TIMESTAMP(@yesterday, '09:12:40'), TIMESTAMP(@yesterday, '09:31:05'), 'S', 'Y', 33024, 256, 0, @cfg, 'Config', 1000001, 'G'),
  (1000010, @today - INTERVAL 3 DAY + INTERVAL 10 HOUR, @today - INTERVAL 3 DAY + INTERVAL 13 HOUR, 'S', 'Y', 32768, LENGTH(@firmware), 0, @firmware, 'Firmware: mm2_4_11.bin', 1000002, 'C'),
  (1000012, TIMESTAMP(@yesterday, '11:00:00'), NULL, 'S', 'Y', 33024, 256, 0, @cfg24, 'Config;Canceled', 1000001, 'N'),
  (1000002, TIMESTAMP(@yesterday, '16:20:00'), @today + INTERVAL FLOOR(@el * 0.2) SECOND, 'S', 'Y', 33536, LENGTH(@zonebody), 0, @zonebody, 'Zone: Skladište Jankomir', 1000001, 'G'),
  (1000009, @today + INTERVAL FLOOR(@el * 0.6) SECOND, @today + INTERVAL FLOOR(@el * 0.6) SECOND, 'R', 'Y', 1, LENGTH(@message), 1,
     @message, 'Poruka vozača', 0, 'G'),
  (1000012, @today - INTERVAL 2 DAY + INTERVAL 8 HOUR, @today - INTERVAL 2 DAY + INTERVAL 9 HOUR, 'S', 'Y', 16384, 640, 7, REPEAT('R', 640), 'Ruta Rijeka - München', 0, 'G');

-- Sleep (0xD8, minutes low byte first) and set output (0xD2) commands.
INSERT INTO carcommands (CarID, CommandStart, CommandSend, CommandID, CommandBody, IsCommandSent, ResponseBody, CarrierType, UserID) VALUES
  (1000005, @now - INTERVAL 30 MINUTE, NULL, 216, UNHEX('3C00'), 'N', '', 'N', 1000001),
  (1000012, @now - INTERVAL 3 HOUR, NULL, 210, UNHEX('0201'), 'N', '', 'N', 1000002),
  (1000006, TIMESTAMP(@yesterday, '17:45:00'), TIMESTAMP(@yesterday, '18:02:10'), 216, UNHEX('E001'), 'Y', UNHEX('D800'), 'G', 1000001),
  (1000007, @today + INTERVAL FLOOR(@el * 0.5) SECOND, @today + INTERVAL FLOOR(@el * 0.55) SECOND, 210, UNHEX('0101'), 'Y', UNHEX('D20101'), 'C', 1000002),
  (1000010, @today - INTERVAL 2 DAY + INTERVAL 20 HOUR, @today - INTERVAL 2 DAY + INTERVAL 21 HOUR, 216, UNHEX('0A00'), 'Y', UNHEX('D800'), 'G', 0);

-- ---------------------------------------------------------------- positions and engine

-- A position every five minutes over the last day for five vehicles: parked at the
-- Jankomir depot at night, driving around Zagreb by day with a short stop every hour.
SET @m0 = CAST(DATE_FORMAT(@now - INTERVAL 1 DAY, '%Y-%m-%d %H:%i:00') AS DATETIME);
INSERT INTO move (CarID, MoveTime, MoveX, MoveY, MoveSpeed)
SELECT p.CarID, p.t,
       IF(p.day, ROUND(15.93 + 0.09 * SIN(p.seq / 16 + p.k), 6), 15.88 + p.k * 0.0005),
       IF(p.day, ROUND(45.80 + 0.03 * COS(p.seq / 21 + p.k), 6), 45.788),
       IF(p.day AND p.seq % 12 NOT IN (0, 1), 250 + (p.seq * 37 + p.k) % 400, 0)
FROM (SELECT c.CarID, c.CarID % 100 AS k, s.seq, @m0 + INTERVAL s.seq * 5 MINUTE AS t,
             HOUR(@m0 + INTERVAL s.seq * 5 MINUTE) BETWEEN 6 AND 17 AS day
      FROM cars c JOIN seq_0_to_287 s
      WHERE c.CarID IN (1000001, 1000002, 1000003, 1000009, 1000014)) p;

-- One far-off fix and one position without a fix, for the repair run.
UPDATE move SET MoveX = MoveX + 0.6, MoveY = MoveY + 0.2 WHERE CarID = 1000001 AND MoveTime = @m0 + INTERVAL 150 * 5 MINUTE;
UPDATE move SET MoveX = 500, MoveY = 500 WHERE CarID = 1000002 AND MoveTime = @m0 + INTERVAL 100 * 5 MINUTE;

-- Engine on at every drive-off, off at every stop.
INSERT INTO motor (CarID, MotorTime, MotorValue, MoveX, MoveY)
SELECT CarID, MoveTime, IF(MoveSpeed >= 10, 1, 0), MoveX, MoveY
FROM (SELECT m.*, COALESCE(LAG(MoveSpeed) OVER (PARTITION BY CarID ORDER BY MoveTime), 0) AS PrevSpeed
      FROM move m WHERE MoveTime > '2000-01-01') p
WHERE (PrevSpeed < 10) <> (MoveSpeed < 10);
-- ST 889-KL lost its first engine-on record.
DELETE FROM motor WHERE CarID = 1000009 AND MotorValue = 1 ORDER BY MotorTime LIMIT 1;

-- ---------------------------------------------------------------- user log-ins

INSERT INTO userevents (UserID, ConnectionID, UserLogin, UserLogout, UserApplication, UserHost) VALUES
  (1000001, 31, TIMESTAMP(@yesterday, '07:52:13'), TIMESTAMP(@yesterday, '16:04:50'), 'Administrator 4.5.0.12 [Hrv]', 'UPRAVA-PC [192.168.1.10]'),
  (1000002, 35, TIMESTAMP(@yesterday, '05:58:02'), TIMESTAMP(@yesterday, '14:06:31'), 'Marivel 4 Dispečer 4.5.0.9 [Hrv]', 'DISPECER-01 [192.168.1.21]'),
  (1000004, 38, TIMESTAMP(@yesterday, '09:15:44'), TIMESTAMP(@yesterday, '09:15:44'), 'Marivel 4 Pregled 4.5.0.9 [Hrv]', 'RECEPCIJA [192.168.1.30]'),
  (1000003, 44, TIMESTAMP(@yesterday, '13:20:00'), TIMESTAMP(@yesterday, '15:41:27'), 'Marivel 4 Dispečer 4.5.0.9 [Hrv]', 'SERVIS-LAP [192.168.1.54]'),
  (1000002, 52, @today + INTERVAL FLOOR(@el * 0.25) SECOND, @today + INTERVAL FLOOR(@el * 0.25) SECOND, 'Marivel 4 Dispečer 4.5.0.9 [Hrv]', 'DISPECER-01 [192.168.1.21]'),
  (1000001, 57, @today + INTERVAL FLOOR(@el * 0.40) SECOND, @today + INTERVAL FLOOR(@el * 0.70) SECOND, 'Administrator 4.5.0.12 [Hrv]', 'UPRAVA-PC [192.168.1.10]'),
  (1000005, 61, @today + INTERVAL FLOOR(@el * 0.55) SECOND, @today + INTERVAL FLOOR(@el * 0.80) SECOND, 'Marivel 4 Dispečer 4.5.0.9 [Hrv]', 'SPLIT-01 [10.20.0.15]');
