-- The PVT. Its trials are answers of mode P with the test they belong to and
-- whether they fell in the unscored first minute; the test itself is a series,
-- with its name and whether it was stopped before its time.
ALTER TABLE answer ADD COLUMN test TEXT;
ALTER TABLE answer ADD COLUMN practice INTEGER NOT NULL DEFAULT 0;
ALTER TABLE series ADD COLUMN test TEXT;
ALTER TABLE series ADD COLUMN stopped INTEGER NOT NULL DEFAULT 0;
